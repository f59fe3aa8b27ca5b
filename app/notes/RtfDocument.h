#pragma once
// The rich text of a note, in the subset of RTF that the note editor uses: fonts, sizes,
// colours, bold, italic, underline, strike-through, alignment, indents and bullets. The reader
// takes what the Windows rich-edit control writes (code pages of its font table, \uN with
// \ucN, \'hh, bullets); whatever else a document holds is skipped. The writer puts out that
// subset in ASCII, characters beyond it as \uN?.
#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "platform/WipedBytes.h"

namespace Tresora {

struct RtfCharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    CString face;           // empty: the editor's font
    int halfPoints = 0;     // 0: the editor's size
    bool hasColour = false;
    uint32_t colour = 0;    // 0xRRGGBB
    bool operator==(const RtfCharFormat&) const = default;
};

enum class RtfAlignment { Left, Centre, Right, Justify };

struct RtfParagraphFormat {
    RtfAlignment alignment = RtfAlignment::Left;
    int leftIndent = 0;   // twips
    int firstIndent = 0;  // twips, relative to the left indent
    bool bullet = false;
    bool operator==(const RtfParagraphFormat&) const = default;
};

// Text is UTF-8; '\t' is a tab, '\v' a line break inside the paragraph.
struct RtfRun {
    Platform::WipedText text;
    RtfCharFormat format;
    bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph {
    RtfParagraphFormat format;
    std::vector<RtfRun> runs;
    bool operator==(const RtfParagraph&) const = default;
};

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;
    // The text with paragraphs and line breaks as "\n".
    CString PlainText() const;
    bool operator==(const RtfDocument&) const = default;
};

inline constexpr int kMaxRtfDepth = 256;

// False when the text is not RTF (no "{\rtf"). A document that is cut short or nests deeper
// than kMaxRtfDepth gives what was read up to there.
bool ReadRtf(const CString& rtf, RtfDocument& document);
CString WriteRtf(const RtfDocument& document);

}  // namespace Tresora

/*
 * Turns RTF text into paragraphs of formatted UTF-8 runs and back again. Reader walks the input
 * once: Run splits it into groups, control words, escapes and plain bytes, ControlWord and Text
 * route these by the current destination, and text bytes gather in m_bytes until Flush converts
 * them. Whatever changes the format, the font or the group has to flush first, or the gathered
 * bytes would take the wrong code page or style. WriteRtf collects fonts and colours before it
 * writes the body, because runs refer to them by index.
 */
#include "app/notes/RtfDocument.h"

#include <iconv.h>

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace Tresora {

namespace {

// The code page of a font's \fcharset.
int CodePageOfCharset(int charset, int documentCodePage) {
    switch (charset) {
        case 0: case 2: return 1252;
        // Charset 1 and charsets not listed here follow the document's own \ansicpg, so the result
        // depends on that word having been read first.
        case 1: return documentCodePage;
        case 77: return 10000;
        case 128: return 932;
        case 129: return 949;
        case 130: return 1361;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 163: return 1258;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        case 254: return 437;
        case 255: return 850;
        default: return documentCodePage;
    }
}

// Bytes of a Windows code page as UTF-8; a byte that does not convert becomes '?'.
CString FromCodePage(const CString& bytes, int codePage) {
    if (codePage == 1252 || codePage == 0) return Platform::Windows1252ToUtf8(bytes);
    // Bytes marked as UTF-8 pass unchanged only when they are valid; otherwise they go through the
    // conversion below like those of any other code page.
    if (codePage == 65001 && Platform::IsValidUtf8(bytes)) return bytes;
    const CString name = codePage == 10000 ? "MACINTOSH"
                         : codePage == 1361 ? "JOHAB"
                                            : "CP" + std::to_string(codePage);
    iconv_t cd = ::iconv_open("UTF-8", name.c_str());
    // A code page that iconv does not know is read as Windows-1252, so the text is kept in some
    // form instead of being lost.
    if (cd == iconv_t(-1)) return Platform::Windows1252ToUtf8(bytes);
    CString out;
    char buffer[256];
    char* in = const_cast<char*>(bytes.data());
    size_t left = bytes.size();
    while (left > 0) {
        char* o = buffer;
        size_t room = sizeof buffer;
        size_t r = ::iconv(cd, &in, &left, &o, &room);
        out.append(buffer, size_t(o - buffer));
        // E2BIG only means that the 256-byte buffer is full, and the next round goes on from
        // there. Any other error, such as a lone lead byte at the end, costs one input byte and
        // resets the converter, so the loop always moves forward.
        if (r == size_t(-1) && errno != E2BIG) {
            out += '?';
            ++in;
            --left;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ::iconv_close(cd);
    return out;
}

// Parser for one document. Both the input and the target are held by reference and must outlive
// it. Character state is saved and restored with each group, while the paragraph, the font and
// colour tables and the pending bytes belong to the whole document.
class Reader {
public:
    Reader(const CString& in, RtfDocument& doc) : m_in(in), m_doc(doc) {}
    bool Run();

private:
    enum class Destination { Text, FontTable, ColourTable, Bullet, Skip };
    // What '{' saves and '}' restores. Paragraph format is not part of it, so \qc inside a group
    // still holds after the group closes.
    struct State {
        RtfCharFormat format;
        // -1 means that no \f is in force, and the \deff font then decides the code page.
        int font = -1;
        int skipCount = 1;  // \ucN: characters that stand in for each \uN
        Destination destination = Destination::Text;
    };
    struct Font {
        CString face;   // UTF-8
        CString bytes;  // in the font's code page, not yet converted
        int charset = 1;
    };

    void ControlWord(const CString& word, bool hasParam, long param);
    // A control word in each destination.
    void FontTableWord(const CString& word, long param);
    void ColourTableWord(const CString& word, long param);
    void BulletWord(const CString& word);
    void TextWord(const CString& word, bool hasParam, long param);
    // A formatting word of the text: false when word is none.
    bool FormatWord(const CString& word, bool hasParam, long param);
    void Text(char c);
    void Flush();
    void AddText(const CString& utf8);
    void AddCodePoint(char32_t cp);
    void EndParagraph();
    void FlushFontName();
    void EndFontEntry();
    int CurrentCodePage() const;

    const CString& m_in;
    RtfDocument& m_doc;
    size_t m_pos = 0;
    std::vector<State> m_stack;
    State m_state;
    bool m_starPending = false;
    int m_skip = 0;  // characters still to skip after \uN
    char16_t m_highSurrogate = 0;
    std::map<long, Font> m_fonts;
    long m_fontNumber = 0;
    Font m_fontEntry;
    // Each entry is a flag and 0xRRGGBB. The flag is false for an entry without components, which
    // is how the automatic colour differs from an explicit black.
    std::vector<std::pair<bool, uint32_t>> m_colours;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourGiven = false;
    long m_defaultFont = 0;
    int m_codePage = 1252;
    CString m_bytes;  // text bytes not yet converted
    RtfParagraph m_paragraph;
};

// A font missing from the table counts as charset 1, which leads to the document's code page.
int Reader::CurrentCodePage() const {
    auto it = m_fonts.find(m_state.font >= 0 ? m_state.font : m_defaultFont);
    return CodePageOfCharset(it == m_fonts.end() ? 1 : it->second.charset, m_codePage);
}

// Converts all gathered bytes in one go, because one character can span two escapes: in code page
// 932, \'82\'a0 is a single kana that would be broken if each byte were converted alone. The
// current format and font must still be those under which the bytes were read.
void Reader::Flush() {
    if (m_bytes.empty()) return;
    CString bytes;
    bytes.swap(m_bytes);
    AddText(FromCodePage(bytes, CurrentCodePage()));
}

void Reader::AddText(const CString& utf8) {
    if (utf8.empty()) return;
    if (m_paragraph.runs.empty() || !(m_paragraph.runs.back().format == m_state.format))
        m_paragraph.runs.push_back({Platform::WipedText(), m_state.format});
    m_paragraph.runs.back().text += utf8;
}

// Adds one UTF-16 unit or one whole code point. Pending bytes are flushed first to keep the text
// in order. A high surrogate adds nothing by itself, and a low one without a waiting high half is
// dropped.
void Reader::AddCodePoint(char32_t cp) {
    Flush();
    if (cp >= 0xD800 && cp < 0xDC00) {
        m_highSurrogate = char16_t(cp);
        return;
    }
    if (cp >= 0xDC00 && cp < 0xE000) {
        if (!m_highSurrogate) return;
        // For example 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((char32_t(m_highSurrogate) - 0xD800) << 10) + (cp - 0xDC00);
    }
    m_highSurrogate = 0;
    CString s;
    Platform::AppendUtf8(s, cp);
    AddText(s);
}

void Reader::FlushFontName() {
    m_fontEntry.face +=
        FromCodePage(m_fontEntry.bytes, CodePageOfCharset(m_fontEntry.charset, m_codePage));
    m_fontEntry.bytes.clear();
}

// Files the finished entry under the number from its \f and starts an empty one, so that the
// closing brace does not file the same font twice.
void Reader::EndFontEntry() {
    FlushFontName();
    m_fonts[m_fontNumber] = m_fontEntry;
    m_fontEntry = Font();
}

// Only the runs are cleared. Alignment, indents and bullet carry over to the next paragraph until
// \pard resets them.
void Reader::EndParagraph() {
    Flush();
    m_doc.paragraphs.push_back(m_paragraph);
    m_paragraph.runs.clear();
}

void Reader::Text(char c) {
    switch (m_state.destination) {
        case Destination::Text:
            if (m_skip > 0) --m_skip;
            else m_bytes += c;
            break;
        case Destination::FontTable:
            if (m_skip > 0) {
                --m_skip;
            } else if (c == ';') {
                EndFontEntry();
            } else {
                m_fontEntry.bytes += c;
            }
            break;
        case Destination::ColourTable:
            if (c == ';') {
                // Each ';' closes one entry, empty ones included, because \cfN counts them all.
                // Red 255, green 128 and blue 0 are stored as 0xFF8000.
                m_colours.emplace_back(m_colourGiven,
                                       uint32_t((m_red & 255) << 16 | (m_green & 255) << 8 |
                                                (m_blue & 255)));
                m_red = m_green = m_blue = 0;
                m_colourGiven = false;
            }
            break;
        default: break;
    }
}

void Reader::ControlWord(const CString& w, bool hasParam, long p) {
    Destination& d = m_state.destination;
    // \* marks a destination that a reader may ignore. Only \pn is taken from such groups, as it
    // carries the bullet; any other word turns the rest of the group to Skip, and the closing
    // brace restores the former destination.
    if (m_starPending) {
        m_starPending = false;
        if (w != "pn") {
            d = Destination::Skip;
            return;
        }
    }
    switch (d) {
        // Groups inherit the destination, so everything nested in a skipped group is skipped too,
        // whatever words it holds.
        case Destination::Skip: return;
        case Destination::FontTable: return FontTableWord(w, p);
        case Destination::ColourTable: return ColourTableWord(w, p);
        case Destination::Bullet: return BulletWord(w);
        default: return TextWord(w, hasParam, p);
    }
}

void Reader::FontTableWord(const CString& w, long p) {
    if (w == "f") {
        m_fontNumber = p;
        m_fontEntry = Font();
    } else if (w == "fcharset") {
        m_fontEntry.charset = int(p);
    } else if (w == "u") {
        FlushFontName();
        Platform::AppendUtf8(m_fontEntry.face, char32_t(p < 0 ? p + 65536 : p) & 0xFFFF);
        m_skip = m_state.skipCount;
    } else if (w != "fnil" && w != "froman" && w != "fswiss" && w != "fmodern" &&
               w != "fscript" && w != "fdecor" && w != "ftech" && w != "fbidi" &&
               w != "fprq") {
        m_state.destination = Destination::Skip;  // a destination of its own inside the table
    }
}

void Reader::ColourTableWord(const CString& w, long p) {
    if (w == "red") m_red = int(p), m_colourGiven = true;
    else if (w == "green") m_green = int(p), m_colourGiven = true;
    else if (w == "blue") m_blue = int(p), m_colourGiven = true;
}

// The bullet flag goes to the paragraph and not to the group's state, so it survives the end of
// the \pn group. The bullet's own text is not wanted in the note.
void Reader::BulletWord(const CString& w) {
    if (w == "pnlvlblt") m_paragraph.format.bullet = true;
    else if (w == "pntxtb" || w == "pntxta") m_state.destination = Destination::Skip;
}

void Reader::TextWord(const CString& w, bool hasParam, long p) {
    Destination& d = m_state.destination;
    static const char* const kSkipped[] = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl",
        "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "pntext",
        "nonshppict", "listtable", "listoverridetable", "rsidtbl", "themedata", "listtext",
        "xmlnstbl", "generator", "fldinst", "latentstyles", "datastore", "colorschememapping"};
    for (const char* s : kSkipped)
        if (w == s) {
            Flush();
            d = w == "fonttbl"    ? Destination::FontTable
                : w == "colortbl" ? Destination::ColourTable
                                  : Destination::Skip;
            return;
        }
    if (w == "pn") {
        d = Destination::Bullet;
        return;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    // Bytes read before this word still belong to the old format and code page, so they are
    // converted before the word takes effect.
    Flush();
    if (FormatWord(w, hasParam, p)) return;
    if (w == "par") EndParagraph();
    else if (w == "line") AddText("\v");
    else if (w == "tab") AddText("\t");
    else if (w == "u") {
        AddCodePoint(p < -32768 || p > 65535 ? 0xFFFD : char32_t(p < 0 ? p + 65536 : p));
        m_skip = m_state.skipCount;
    } else if (w == "uc") m_state.skipCount = p < 0 ? 0 : int(std::min(p, 16L));
    else if (w == "deff") m_defaultFont = p;
    else if (w == "ansicpg") m_codePage = int(p);
    else if (w == "emdash") AddCodePoint(0x2014);
    else if (w == "endash") AddCodePoint(0x2013);
    else if (w == "bullet") AddCodePoint(0x2022);
    else if (w == "lquote") AddCodePoint(0x2018);
    else if (w == "rquote") AddCodePoint(0x2019);
    else if (w == "ldblquote") AddCodePoint(0x201C);
    else if (w == "rdblquote") AddCodePoint(0x201D);
}

bool Reader::FormatWord(const CString& w, bool hasParam, long p) {
    // A switch without a number turns on, as does any number but zero: \b and \b1 set bold, \b0
    // clears it.
    const bool on = !hasParam || p != 0;
    RtfCharFormat& f = m_state.format;
    RtfParagraphFormat& pf = m_paragraph.format;
    if (w == "b") f.bold = on;
    else if (w == "i") f.italic = on;
    else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth")
        f.underline = on;
    else if (w == "ulnone") f.underline = false;
    else if (w == "strike") f.strike = on;
    else if (w == "fs") f.halfPoints = p > 0 && p < 4000 ? int(p) : 0;
    else if (w == "cf") {
        // Index 0, an index past the table and an entry without components all mean the default
        // colour. The table has to come before the text that uses it.
        if (p > 0 && size_t(p) < m_colours.size() && m_colours[size_t(p)].first) {
            f.hasColour = true;
            f.colour = m_colours[size_t(p)].second;
        } else {
            f.hasColour = false;
            f.colour = 0;
        }
    } else if (w == "f") {
        // The number is kept for the code page and the name is copied into the format, so the runs
        // do not depend on the font table later.
        m_state.font = int(p);
        auto it = m_fonts.find(p);
        f.face = it == m_fonts.end() ? CString() : it->second.face;
    } else if (w == "plain") {
        f = RtfCharFormat();
        m_state.font = -1;
    } else if (w == "pard") pf = RtfParagraphFormat();
    else if (w == "ql") pf.alignment = RtfAlignment::Left;
    else if (w == "qc") pf.alignment = RtfAlignment::Centre;
    else if (w == "qr") pf.alignment = RtfAlignment::Right;
    else if (w == "qj") pf.alignment = RtfAlignment::Justify;
    else if (w == "li") pf.leftIndent = int(std::clamp(p, -31680L, 31680L));
    else if (w == "fi") pf.firstIndent = int(std::clamp(p, -31680L, 31680L));
    else return false;
    return true;
}

// Main loop. It ends at the brace that closes the first group, at the end of the input or at the
// nesting limit, and in each case keeps what was read. Only a missing "{\rtf" after leading blanks
// gives false.
bool Reader::Run() {
    size_t start = m_in.find_first_not_of(" \t\r\n");
    if (start == CString::npos || m_in.compare(start, 5, "{\\rtf") != 0) return false;
    m_pos = start;
    const size_t n = m_in.size();
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto hexValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    while (m_pos < n) {
        char c = m_in[m_pos++];
        if (c == '{') {
            // The text before the brace belongs to the outer group, so it is converted before the
            // state is saved.
            Flush();
            if (m_stack.size() >= size_t(kMaxRtfDepth)) break;
            m_stack.push_back(m_state);
            m_skip = 0;
        } else if (c == '}') {
            // Both the text and an unfinished font entry belong to the closing group, so they are
            // settled while its state is still in force.
            Flush();
            if (m_state.destination == Destination::FontTable &&
                (!m_fontEntry.face.empty() || !m_fontEntry.bytes.empty()))
                EndFontEntry();  // an entry without its ';'
            if (m_stack.empty()) break;
            m_state = m_stack.back();
            m_stack.pop_back();
            m_starPending = false;
            m_skip = 0;
            if (m_stack.empty()) break;  // the document's own group has ended
        } else if (c == '\\') {
            if (m_pos >= n) break;
            char s = m_in[m_pos];
            if (isLetter(s)) {
                size_t b = m_pos;
                while (m_pos < n && isLetter(m_in[m_pos]) && m_pos - b < 32) ++m_pos;
                CString word = m_in.substr(b, m_pos - b);
                bool hasParam = false;
                long param = 0;
                bool negative = false;
                // A minus sign is part of the word only when a digit follows; otherwise it stays
                // in the input as text.
                if (m_pos < n && m_in[m_pos] == '-' && m_pos + 1 < n && isDigit(m_in[m_pos + 1]))
                    negative = true, ++m_pos;
                // All digits are consumed but only the first ten count, and their largest value,
                // 9999999999, fits a 64-bit long.
                for (int digits = 0; m_pos < n && isDigit(m_in[m_pos]); ++m_pos, ++digits)
                    if (digits < 10) param = param * 10 + (m_in[m_pos] - '0'), hasParam = true;
                if (negative) param = -param;
                // One space ends the control word and is not text; a second space would be.
                if (m_pos < n && m_in[m_pos] == ' ') ++m_pos;
                if (word == "bin") {
                    // Raw bytes follow; they are skipped, never beyond the input.
                    Flush();
                    size_t count = param > 0 ? size_t(param) : 0;
                    m_pos += std::min(count, n - m_pos);
                    continue;
                }
                ControlWord(word, hasParam, param);
            } else {
                ++m_pos;
                if (s == '*') {
                    m_starPending = true;
                } else if (s == '\'') {
                    int hi = m_pos < n ? hexValue(m_in[m_pos]) : -1;
                    int lo = m_pos + 1 < n ? hexValue(m_in[m_pos + 1]) : -1;
                    // Without two hex digits only the \' is dropped, and reading goes on with the
                    // character after it.
                    if (hi < 0 || lo < 0) continue;
                    m_pos += 2;
                    Text(char(hi * 16 + lo));
                } else if (s == '\r' || s == '\n') {
                    // A backslash before a line end works like \par. With "\r\n" the '\n' then
                    // falls to the branch for bare line ends, so only one paragraph is closed.
                    if (m_state.destination == Destination::Text) EndParagraph();
                } else if (s == '\\' || s == '{' || s == '}') {
                    Text(s);
                } else if (s == '~' && m_state.destination == Destination::Text) {
                    AddCodePoint(0xA0);
                } else if (s == '_' && m_state.destination == Destination::Text) {
                    AddCodePoint(0x2011);
                }
            }
        } else if (c == '\r' || c == '\n') {
            // Line ends in the source only wrap it and carry no text.
            continue;
        } else {
            Text(c);
        }
    }
    Flush();
    // Text after the last \par still forms a paragraph, while a document that ends in \par gains
    // no empty one.
    if (!m_paragraph.runs.empty()) m_doc.paragraphs.push_back(m_paragraph);
    return true;
}

// Appends UTF-8 text as ASCII RTF. The space after \tab and \line ends the control word and is
// swallowed by Reader. Other control characters, '\r' among them, are left out.
void WriteText(CString& out, const CString& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
            ++i;
        } else if (c == '\t') {
            out += "\\tab ";
            ++i;
        } else if (c == '\v' || c == '\n') {
            out += "\\line ";
            ++i;
        } else if (c < 0x20) {
            ++i;
        } else if (c < 0x80) {
            out += char(c);
            ++i;
        } else {
            // One UTF-8 sequence; a byte that starts none is taken as Windows-1252.
            char32_t cp = 0;
            const size_t len = Platform::DecodeUtf8(text, i, cp);
            if (len == 0) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\'%02x", c);
                out += hex;
                ++i;
                continue;
            }
            i += len;
            auto unit = [&out](char32_t u) { out += "\\u" + std::to_string(int16_t(uint16_t(u))) + "?"; };
            if (cp >= 0x10000) {
                unit(0xD800 + ((cp - 0x10000) >> 10));
                unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                unit(cp);
            }
        }
    }
}

}  // namespace

CString RtfDocument::PlainText() const {
    CString s;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        // The line feed goes between paragraphs only: "a" and "b" give "a\nb".
        if (p) s += '\n';
        for (const RtfRun& r : paragraphs[p].runs)
            for (char c : r.text) s += c == '\v' ? '\n' : c;
    }
    return s;
}

bool ReadRtf(const CString& rtf, RtfDocument& document) {
    // Reading goes into a local document, so the caller's stays as it was when the text is not
    // RTF.
    RtfDocument read;
    if (!Reader(rtf, read).Run()) return false;
    document = std::move(read);
    return true;
}

// Lists each face and colour once, in order of first use; the position in those lists is the
// number that the body refers to.
CString WriteRtf(const RtfDocument& document) {
    std::vector<CString> faces;
    std::vector<uint32_t> colours;
    for (const RtfParagraph& p : document.paragraphs)
        for (const RtfRun& r : p.runs) {
            if (!r.format.face.empty() &&
                std::find(faces.begin(), faces.end(), r.format.face) == faces.end())
                faces.push_back(r.format.face);
            if (r.format.hasColour &&
                std::find(colours.begin(), colours.end(), r.format.colour) == colours.end())
                colours.push_back(r.format.colour);
        }
    CString out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
    if (!faces.empty()) {
        out += "{\\fonttbl";
        for (size_t i = 0; i < faces.size(); ++i) {
            out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
            WriteText(out, faces[i]);
            out += ";}";
        }
        out += "}";
    }
    if (!colours.empty()) {
        // The leading ';' is the empty entry 0, so the first real colour has index 1 and \cf adds
        // 1 to the position.
        out += "{\\colortbl ;";
        for (uint32_t c : colours)
            out += "\\red" + std::to_string(c >> 16 & 255) + "\\green" +
                   std::to_string(c >> 8 & 255) + "\\blue" + std::to_string(c & 255) + ";";
        out += "}";
    }
    out += "\r\n";
    for (const RtfParagraph& p : document.paragraphs) {
        const RtfParagraphFormat& f = p.format;
        // \pard clears what the previous paragraph set, which is why left alignment, zero indents
        // and no bullet need no words of their own.
        out += "\\pard";
        if (f.alignment == RtfAlignment::Centre) out += "\\qc";
        else if (f.alignment == RtfAlignment::Right) out += "\\qr";
        else if (f.alignment == RtfAlignment::Justify) out += "\\qj";
        if (f.leftIndent) out += "\\li" + std::to_string(f.leftIndent);
        if (f.firstIndent) out += "\\fi" + std::to_string(f.firstIndent);
        if (f.bullet) out += "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}";
        for (const RtfRun& r : p.runs) {
            const RtfCharFormat& c = r.format;
            // Each run has its own group, so its format ends at the brace and no switch has to be
            // turned off.
            out += "{";
            // Marks whether any format word follows. A run without one gets no space, since that
            // space would be read back as text.
            const size_t bare = out.size();
            if (!c.face.empty())
                out += "\\f" + std::to_string(std::find(faces.begin(), faces.end(), c.face) -
                                              faces.begin());
            if (c.halfPoints > 0) out += "\\fs" + std::to_string(c.halfPoints);
            if (c.hasColour)
                out += "\\cf" + std::to_string(std::find(colours.begin(), colours.end(),
                                                         c.colour) - colours.begin() + 1);
            if (c.bold) out += "\\b";
            if (c.italic) out += "\\i";
            if (c.underline) out += "\\ul";
            if (c.strike) out += "\\strike";
            if (out.size() != bare) out += " ";  // ends the last control word
            WriteText(out, r.text);
            out += "}";
        }
        out += "\\par\r\n";
    }
    out += "}";
    return out;
}

}  // namespace Tresora

/*
 * Translates between RtfDocument and the editor's buffer in both directions. LoadRichText types
 * the runs into the editor under nested styles and then sets the paragraph attributes in a second
 * pass; SaveRichText walks the buffer's paragraphs and their text pieces to build the document
 * again. The helpers come in opposite pairs, so a change to one needs the same change in its
 * partner. A line break inside a paragraph is '\v' in the document and the library's own
 * line-break character in the buffer.
 */
#include "app/notes/ui/RichTextAdapter.h"

#include <wx/richtext/richtextctrl.h>

#include "app/notes/ui/WxText.h"

namespace Tresora::UI {

namespace {

// Indents: the document counts twips, the editor tenths of a millimetre.
int Rounded(long long value, long long divisor) {
    // Rounds to the nearest whole number, halves away from zero. Integer division cuts towards
    // zero, so a negative value is rounded as its positive twin: 360 twips are 63.5 tenths and
    // give 64, and -360 gives -64.
    return int(value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor));
}
// An inch is 1440 twips or 254 tenths of a millimetre. A round trip can shift a value slightly and
// then holds it: 360 twips become 64 tenths, which come back as 363 twips, and 363 gives 64 again.
int TenthsMm(int twips) { return Rounded(twips * 254LL, 1440); }
int Twips(int tenths) { return Rounded(tenths * 1440LL, 254); }

// Weight, slant, underline and strikethrough are set even when off, because BeginStyle builds on
// the style already in force and would otherwise carry them over. Face, size and colour stay unset
// when the document names none.
wxRichTextAttr CharAttr(const RtfCharFormat& f) {
    wxRichTextAttr a;
    a.SetFontWeight(f.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    a.SetFontStyle(f.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    a.SetFontUnderlined(f.underline);
    a.SetTextEffectFlags(wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
    a.SetTextEffects(f.strike ? wxTEXT_ATTR_EFFECT_STRIKETHROUGH : 0);
    if (!f.face.empty()) a.SetFontFaceName(Wx(f.face));
    // The size is cut to whole points: 23 half-points give 11, and 1 gives 1 rather than 0.
    if (f.halfPoints > 0) a.SetFontPointSize(std::max(1, f.halfPoints / 2));
    // The colour is packed as red, green, blue from the high byte down: 0x1E90FF is 30, 144, 255.
    if (f.hasColour)
        a.SetTextColour(wxColour((f.colour >> 16) & 255, (f.colour >> 8) & 255, f.colour & 255));
    return a;
}

wxRichTextAttr ParagraphAttr(const RtfParagraphFormat& f) {
    wxRichTextAttr a;
    switch (f.alignment) {
        case RtfAlignment::Left: a.SetAlignment(wxTEXT_ALIGNMENT_LEFT); break;
        case RtfAlignment::Centre: a.SetAlignment(wxTEXT_ALIGNMENT_CENTRE); break;
        case RtfAlignment::Right: a.SetAlignment(wxTEXT_ALIGNMENT_RIGHT); break;
        case RtfAlignment::Justify: a.SetAlignment(wxTEXT_ALIGNMENT_JUSTIFIED); break;
    }
    // The editor's left indent is where the first line starts; its sub-indent, relative to
    // that, where the others start.
    const int first = f.leftIndent + f.firstIndent;
    // A left indent of 720 twips with a first-line indent of -360 puts the first line at 360, so
    // the editor gets 64 and a sub-indent of 64.
    a.SetLeftIndent(TenthsMm(first), TenthsMm(f.leftIndent - first));
    a.SetBulletStyle(f.bullet ? wxTEXT_ATTR_BULLET_STYLE_STANDARD : wxTEXT_ATTR_BULLET_STYLE_NONE);
    if (f.bullet) a.SetBulletName(wxT("standard/circle"));
    return a;
}

// The reverse of CharAttr. An attribute the piece does not carry itself leaves its field at the
// default, and weights heavier than bold count as bold.
RtfCharFormat CharFormat(const wxRichTextAttr& a) {
    RtfCharFormat f;
    f.bold = a.HasFontWeight() && a.GetFontWeight() >= wxFONTWEIGHT_BOLD;
    f.italic = a.HasFontItalic() && a.GetFontStyle() == wxFONTSTYLE_ITALIC;
    f.underline = a.HasFontUnderlined() && a.GetFontUnderlined();
    f.strike = a.HasTextEffects() && (a.GetTextEffects() & wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
    if (a.HasFontFaceName()) f.face = Utf8(a.GetFontFaceName());
    if (a.HasFontPointSize()) f.halfPoints = a.GetFontSize() * 2;
    if (a.HasTextColour() && a.GetTextColour().IsOk()) {
        const wxColour& c = a.GetTextColour();
        f.hasColour = true;
        f.colour = uint32_t(c.Red()) << 16 | uint32_t(c.Green()) << 8 | c.Blue();
    }
    return f;
}

}  // namespace

void LoadRichText(wxRichTextCtrl& editor, const RtfDocument& document) {
    editor.Freeze();
    editor.Clear();
    editor.SetInsertionPoint(0);
    for (size_t p = 0; p < document.paragraphs.size(); ++p) {
        const RtfParagraph& para = document.paragraphs[p];
        // The cleared editor already holds one empty paragraph, so three paragraphs need two new
        // lines.
        if (p) editor.Newline();
        editor.BeginStyle(ParagraphAttr(para.format));
        for (const RtfRun& run : para.runs) {
            editor.BeginStyle(CharAttr(run.format));
            size_t start = 0;
            // Runs one step past the end so that the last piece is written too: "ab\vcd" writes
            // "ab" and a break at 2, then "cd" at 5. Two '\v' in a row give two breaks with
            // nothing between.
            for (size_t i = 0; i <= run.text.size(); ++i) {
                if (i < run.text.size() && run.text[i] != '\v') continue;
                if (i > start) editor.WriteText(Wx(run.text.substr(start, i - start)));
                if (i < run.text.size()) editor.LineBreak();
                start = i + 1;
            }
            editor.EndStyle();
        }
        editor.EndStyle();
    }
    // The paragraph styles reach every paragraph, the empty ones too.
    wxRichTextParagraphLayoutBox& buffer = editor.GetBuffer();
    // Paragraphs are paired by position, which holds as long as no run text contains a newline
    // that would start a further paragraph.
    size_t index = 0;
    for (wxRichTextObjectList::compatibility_iterator node = buffer.GetChildren().GetFirst();
         node && index < document.paragraphs.size(); node = node->GetNext(), ++index) {
        auto* para = dynamic_cast<wxRichTextParagraph*>(node->GetData());
        if (para) para->GetAttributes().Apply(ParagraphAttr(document.paragraphs[index].format));
    }
    editor.SetInsertionPoint(0);
    editor.Thaw();
    editor.LayoutContent();
    editor.Refresh();
}

RtfDocument SaveRichText(wxRichTextCtrl& editor) {
    RtfDocument d;
    wxRichTextParagraphLayoutBox& buffer = editor.GetBuffer();
    for (wxRichTextObjectList::compatibility_iterator node = buffer.GetChildren().GetFirst(); node;
         node = node->GetNext()) {
        auto* para = dynamic_cast<wxRichTextParagraph*>(node->GetData());
        if (!para) continue;
        const wxRichTextAttr& pa = para->GetAttributes();
        RtfParagraph out;
        switch (pa.HasAlignment() ? pa.GetAlignment() : wxTEXT_ALIGNMENT_LEFT) {
            case wxTEXT_ALIGNMENT_CENTRE: out.format.alignment = RtfAlignment::Centre; break;
            case wxTEXT_ALIGNMENT_RIGHT: out.format.alignment = RtfAlignment::Right; break;
            case wxTEXT_ALIGNMENT_JUSTIFIED: out.format.alignment = RtfAlignment::Justify; break;
            default: break;
        }
        // Undoes ParagraphAttr: 64 with a sub-indent of 64 gives a first line at 363 twips, a left
        // indent of 726 and a first-line indent of -363.
        if (pa.HasLeftIndent()) {
            const int first = Twips(pa.GetLeftIndent());
            out.format.leftIndent = first + Twips(pa.GetLeftSubIndent());
            out.format.firstIndent = first - out.format.leftIndent;
        }
        out.format.bullet = pa.HasBulletStyle() && pa.GetBulletStyle() != wxTEXT_ATTR_BULLET_STYLE_NONE;
        for (wxRichTextObjectList::compatibility_iterator child = para->GetChildren().GetFirst();
             child; child = child->GetNext()) {
            auto* text = dynamic_cast<wxRichTextPlainText*>(child->GetData());
            // Objects other than plain text, such as pictures, have no place in the document and
            // are left out.
            if (!text) continue;
            wxRichTextAttr a = text->GetAttributes();
            CString s = Utf8(text->GetText());
            // The line-break character is a single ASCII control byte in UTF-8, so it cannot match
            // part of a longer character.
            for (char& c : s)
                if (c == char(wxRichTextLineBreakChar)) c = '\v';
            if (s.empty()) continue;
            RtfRun run{Platform::WipedText(s), CharFormat(a)};
            // Neighbouring pieces of the same format become one run, however the editor has split
            // them.
            if (!out.runs.empty() && out.runs.back().format == run.format)
                out.runs.back().text += s;
            else
                out.runs.push_back(run);
        }
        d.paragraphs.push_back(out);
    }
    // An editor with nothing in it holds one empty paragraph.
    if (d.paragraphs.size() == 1 && d.paragraphs[0].runs.empty() &&
        d.paragraphs[0].format == RtfParagraphFormat())
        d.paragraphs.clear();
    // A lone empty paragraph with a bullet, indent or alignment of its own is kept, as are empty
    // paragraphs among others.
    return d;
}

}  // namespace Tresora::UI

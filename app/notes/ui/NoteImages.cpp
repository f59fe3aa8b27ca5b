#include "app/notes/ui/NoteImages.h"

#include <wx/dcmemory.h>

#include "app/notes/NoteCategories.h"

namespace Tresora::UI {

namespace {

wxColour Rgb(uint32_t c) { return wxColour((c >> 16) & 255, (c >> 8) & 255, c & 255); }

void Lines(wxDC& dc, const int (*spans)[2], int count) {
    for (int i = 0; i < count; ++i) dc.DrawLine(spans[i][0], 3 + i * 3, spans[i][1], 3 + i * 3);
}

}  // namespace

wxBitmap FormatButtonImage(FormatImage kind, bool on) {
    wxBitmap bmp(16, 16, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(on ? wxColour(204, 228, 247) : *wxWHITE));
    dc.Clear();
    if (on) {
        dc.SetPen(wxPen(wxColour(0, 120, 215)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, 16, 16);
    }
    dc.SetPen(wxPen(wxColour(40, 40, 40), 1));
    dc.SetTextForeground(wxColour(40, 40, 40));
    wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
    auto letter = [&](const wxString& s, wxFont f) {
        dc.SetFont(f);
        wxSize sz = dc.GetTextExtent(s);
        dc.DrawText(s, (16 - sz.x) / 2, (16 - sz.y) / 2);
    };
    static const int left[4][2] = {{2, 14}, {2, 10}, {2, 14}, {2, 9}};
    static const int centre[4][2] = {{2, 14}, {4, 12}, {2, 14}, {5, 11}};
    static const int right[4][2] = {{2, 14}, {6, 14}, {2, 14}, {7, 14}};
    static const int justify[4][2] = {{2, 14}, {2, 14}, {2, 14}, {2, 14}};
    switch (kind) {
        case FormatImage::Bold: letter("B", font.Bold()); break;
        case FormatImage::Italic: letter("I", font.Italic()); break;
        case FormatImage::Underline: letter("U", font.Underlined()); break;
        case FormatImage::Strike: letter("S", font.Strikethrough()); break;
        case FormatImage::Left: Lines(dc, left, 4); break;
        case FormatImage::Centre: Lines(dc, centre, 4); break;
        case FormatImage::Right: Lines(dc, right, 4); break;
        case FormatImage::Justify: Lines(dc, justify, 4); break;
        case FormatImage::Bullets:
            dc.SetBrush(wxBrush(wxColour(40, 40, 40)));
            for (int i = 0; i < 3; ++i) {
                dc.DrawCircle(3, 4 + i * 4, 1);
                dc.DrawLine(6, 4 + i * 4, 14, 4 + i * 4);
            }
            break;
        case FormatImage::Font: letter("A", font.Bold().Scaled(1.2f)); break;
    }
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

wxBitmap CategoryImage(int32_t category, int width, int height) {
    wxBitmap bmp(width, height, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    uint32_t rgb = 0xAAAAAA;
    NoteCategoryColour(category, rgb);
    dc.SetPen(wxPen(Rgb(rgb)));
    dc.SetBrush(wxBrush(Rgb(rgb)));
    // A sheet of paper with a folded corner, in the category's colour.
    const int m = std::max(1, width / 8), fold = std::max(3, width / 4);
    wxPoint sheet[] = {{m, m}, {width - m - fold, m}, {width - m, m + fold},
                       {width - m, height - m}, {m, height - m}};
    dc.DrawPolygon(5, sheet);
    dc.SetBrush(*wxWHITE_BRUSH);
    wxPoint corner[] = {{width - m - fold, m}, {width - m - fold, m + fold}, {width - m, m + fold}};
    dc.DrawPolygon(3, corner);
    dc.SetPen(wxPen(*wxWHITE, std::max(1, height / 16)));
    for (int y = m + fold + height / 8; y < height - m - height / 10; y += std::max(2, height / 6))
        dc.DrawLine(m + width / 8, y, width - m - width / 8, y);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

wxBitmap SearchButtonImage(bool active) {
    wxBitmap bmp(16, 16, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(90, 90, 90), 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (active) {
        dc.DrawLine(4, 4, 12, 12);
        dc.DrawLine(12, 4, 4, 12);
    } else {
        dc.DrawCircle(7, 7, 4);
        dc.DrawLine(10, 10, 14, 14);
    }
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

wxBitmap EmptyListPicture(bool searching) {
    wxBitmap bmp(300, 150, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxBitmap sheet = CategoryImage(4, 44, 48);
    dc.DrawBitmap(sheet, (300 - 44) / 2, 10);
    dc.SetTextForeground(wxColour(120, 120, 120));
    dc.SetFont(wxFontInfo(11).Family(wxFONTFAMILY_SWISS));
    const wxString text = searching ? wxString("No notes match your search")
                                    : wxString("You have no Secure Notes yet");
    wxSize sz = dc.GetTextExtent(text);
    dc.DrawText(text, (300 - sz.x) / 2, 75);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

}  // namespace Tresora::UI

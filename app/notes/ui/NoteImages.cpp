#include "app/notes/ui/NoteImages.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <string>

#include "app/notes/NoteCategories.h"
#include "app/notes/ui/NoteResources.h"
#include "core/ui/UiResources.h"

namespace Tresora::UI {

namespace {

wxImage Embedded(const std::string& name) {
    return BitmapFromPng(FindNoteResource(name)).ConvertToImage();
}

}  // namespace

wxBitmap FormatButtonImage(FormatImage kind, bool on) {
    static const char* const kNames[] = {"bold",  "italic",  "underline", "strike",  "left",
                                         "centre", "right",  "justify",   "bullets", "font"};
    wxImage picture = Embedded(std::string("format-") + kNames[int(kind)] + ".png");
    if (!on) return wxBitmap(picture);
    // While the format is on, the picture sits on a highlighted square.
    wxImage back = Embedded("format-on.png");
    back.Paste(picture, 0, 0, wxIMAGE_ALPHA_BLEND_COMPOSE);
    return wxBitmap(back);
}

wxBitmap CategoryImage(int32_t category, int width, int height) {
    uint32_t rgb = 0;
    if (!NoteCategoryColour(category, rgb)) category = 4;  // "No category"
    // The drawing nearer the size asked for, centred in a cell of that size.
    const int drawn = height > 24 ? 48 : 16;
    wxImage picture = Embedded("category-" + std::to_string(category) + "-" +
                               std::to_string(drawn) + ".png");
    if (picture.IsOk() && picture.GetSize() != wxSize(width, height))
        picture.Resize(wxSize(width, height), wxPoint((width - drawn) / 2, (height - drawn) / 2));
    return wxBitmap(picture);
}

wxBitmap SearchButtonImage(bool active) {
    // As the library's search button: the theme's find picture, a close cross while searching.
    return wxArtProvider::GetBitmap(active ? wxART_CLOSE : wxART_FIND, wxART_BUTTON,
                                    wxSize(16, 16));
}

wxBitmap EmptyListPicture(bool searching) {
    // The empty note over its line of text.
    wxBitmap bmp(300, 150, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxBitmap note(Embedded("notes-empty.png"));
    if (note.IsOk()) dc.DrawBitmap(note, (300 - note.GetWidth()) / 2, 10, true);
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

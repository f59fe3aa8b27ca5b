/*
 * Decodes embedded PNG pictures and cuts single ones out of a strip; what is missing, undecodable
 * or out of range gives an invalid bitmap.
 */
#include "app/shell/ui/ShellUiResources.h"

#include <wx/image.h>
#include <wx/mstream.h>

namespace Tresora::UI {

wxBitmap LoadShellBitmap(std::string_view name) {
    std::string_view bytes = FindShellUiResource(name);
    if (bytes.empty()) return wxBitmap();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image(in, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxBitmap StripPicture(const wxBitmap& strip, int index, int size) {
    // A strip 64 wide with size 16 holds indexes 0 to 3; index 4 would need 80.
    if (!strip.IsOk() || index < 0 || (index + 1) * size > strip.GetWidth()) return wxBitmap();
    return strip.GetSubBitmap(wxRect(index * size, 0, size, std::min(size, strip.GetHeight())));
}

}  // namespace Tresora::UI

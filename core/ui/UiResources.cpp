#include "core/ui/UiResources.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>

namespace Tresora::UI {

wxBitmap LoadUiBitmap(std::string_view name) { return LoadPngBitmap(FindUiResource(name)); }

wxBitmap LoadPngBitmap(std::string_view bytes) {
    if (bytes.empty()) return wxBitmap();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image(in, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

}  // namespace Tresora::UI

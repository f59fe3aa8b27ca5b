/*
 * Decodes embedded PNG bytes into bitmaps, and pairs a picture with its double-size rendering for
 * high-density displays. Both loaders go through BitmapFromPng, so a missing name (empty bytes)
 * and bytes that do not decode both end as an invalid bitmap.
 */
#include "core/ui/UiResources.h"

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <string>

namespace Tresora::UI {

wxBitmap LoadUiBitmap(std::string_view name) { return BitmapFromPng(FindUiResource(name)); }

wxBitmap BitmapFromPng(std::string_view bytes) {
    if (bytes.empty()) return wxBitmap();
    // wxImage decodes PNG only once a handler is registered; the check keeps a second one from
    // being added, and wxImage owns the one it gets.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image(in, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxBitmapBundle PictureBundle(std::string_view (*find)(std::string_view), std::string_view name) {
    const wxBitmap normal = BitmapFromPng(find(name));
    if (!normal.IsOk()) return wxBitmapBundle();
    std::string doubled(name);
    const size_t dot = doubled.rfind('.');
    doubled.insert(dot == std::string::npos ? doubled.size() : dot, "@2x");
    const wxBitmap large = BitmapFromPng(find(doubled));
    return large.IsOk() ? wxBitmapBundle::FromBitmaps(normal, large) : wxBitmapBundle(normal);
}

}  // namespace Tresora::UI

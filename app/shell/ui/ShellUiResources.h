#pragma once
// The pictures of the main program's windows, embedded at build time.
#include <wx/bitmap.h>

#include <string_view>

namespace Tresora::UI {
std::string_view FindShellUiResource(std::string_view name);
// The embedded PNG of that name as a bitmap (invalid when it is missing).
wxBitmap LoadShellBitmap(std::string_view name);
// Picture index of a strip of square pictures of size x size.
wxBitmap StripPicture(const wxBitmap& strip, int index, int size);
}  // namespace Tresora::UI

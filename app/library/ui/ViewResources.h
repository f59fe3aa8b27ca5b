#pragma once
// The library view's pictures, built into the program.
#include <string_view>

#include <wx/bitmap.h>

namespace Tresora::UI {

std::string_view FindViewResource(std::string_view name);
// The embedded PNG with that name; an invalid bitmap when there is none.
wxBitmap LoadViewBitmap(std::string_view name);

}  // namespace Tresora::UI

#pragma once
// Files built into the program: the pictures of the report dialogs.
#include <string_view>

class wxBitmap;

namespace Tresora::UI {

// The bytes of the embedded file with that name; empty when there is none.
std::string_view FindUiResource(std::string_view name);

// The embedded PNG picture with that name; an invalid bitmap when there is none.
wxBitmap LoadUiBitmap(std::string_view name);
// A picture from the bytes of a PNG file; an invalid bitmap when they are not one.
wxBitmap BitmapFromPng(std::string_view bytes);

}  // namespace Tresora::UI

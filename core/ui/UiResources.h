#pragma once
// Files built into the program: the pictures of the report dialogs.
#include <string_view>

class wxBitmap;
class wxBitmapBundle;

namespace Tresora::UI {

// The bytes of the embedded file with that name; empty when there is none.
std::string_view FindUiResource(std::string_view name);

// The embedded PNG picture with that name; an invalid bitmap when there is none.
wxBitmap LoadUiBitmap(std::string_view name);
// A picture from the bytes of a PNG file; an invalid bitmap when they are not one.
wxBitmap BitmapFromPng(std::string_view bytes);
// The embedded PNG picture "<stem>.png" that find gives, with its rendering at twice the size,
// "<stem>@2x.png", when there is one: a display that draws each pixel as two shows that one
// instead of the small picture made larger. An empty bundle when there is no such picture.
wxBitmapBundle PictureBundle(std::string_view (*find)(std::string_view), std::string_view name);

}  // namespace Tresora::UI

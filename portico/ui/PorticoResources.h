#pragma once
// The pictures built into the dialog library.
#include <string_view>

class wxBitmap;

namespace Tresora::UI {

// The bytes of the library's embedded file with that name; empty when there is none.
std::string_view FindPorticoResource(std::string_view name);

// The picture of a bitmap number (BitmapIds.h); an invalid bitmap for an unknown number.
wxBitmap LoadPorticoBitmap(int id);

}  // namespace Tresora::UI

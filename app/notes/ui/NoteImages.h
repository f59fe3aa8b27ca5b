#pragma once
// The notes' pictures, from the embedded drawings: the format buttons (plain and "on"), the
// category icons, the search button and the pictures over an empty list.
#include <wx/bitmap.h>

#include <cstdint>

namespace Tresora::UI {

enum class FormatImage { Bold, Italic, Underline, Strike, Left, Centre, Right, Justify, Bullets, Font };

wxBitmap FormatButtonImage(FormatImage kind, bool on);
// The category's note picture, centred in a cell of that size in pixels.
wxBitmap CategoryImage(int32_t category, int width, int height);
// The search button: a magnifier, or a cross while a search is active.
wxBitmap SearchButtonImage(bool active);
// What an empty list shows: no notes yet, or no note matching the search.
wxBitmap EmptyListPicture(bool searching);

}  // namespace Tresora::UI

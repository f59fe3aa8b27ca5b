/*
 * Decodes a picture built into the program into a bitmap.
 */
#include "app/library/ui/ViewResources.h"

#include "core/ui/UiResources.h"

namespace Tresora::UI {

wxBitmap LoadViewBitmap(std::string_view name) { return BitmapFromPng(FindViewResource(name)); }

}  // namespace Tresora::UI

/*
 * Finds a picture in two steps, from number to file name and from name to embedded PNG bytes.
 */
#include "portico/ui/PorticoResources.h"

#include <wx/bitmap.h>

#include "core/ui/UiResources.h"

#include "portico/BitmapIds.h"

namespace Tresora::UI {

wxBitmap LoadPorticoBitmap(int id) {
    const char* name = BitmapFileName(id);
    if (!name) return wxBitmap();
    return BitmapFromPng(FindPorticoResource(name));
}

}  // namespace Tresora::UI

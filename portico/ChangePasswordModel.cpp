/*
 * Picks the change-password dialog's header text and picture from plain numbers, without any
 * state.
 */
#include "portico/ChangePasswordModel.h"

#include "portico/BitmapIds.h"

namespace Tresora::UI {

const char* ChangePasswordHeader(int change) {
    switch (change) {
        case 0: return "Change the password of all selected files";
        case 1: return "Change your master password";
        case 2: return "Change the password of all files and your master password";
    }
    return "";
}

int ChangePasswordHeaderBitmap(int dpiClass) {
    // Any class other than 0, even a negative one, gets the large picture.
    return dpiClass == 0 ? BmpHeaderChangeSmall : BmpHeaderChangeLarge;
}

}  // namespace Tresora::UI

/*
 * Describes the credentials dialog as data: a switch on the mode yields the texts, picture numbers
 * and visibility flags together, and a separate test decides on pre-filling.
 */
#include "portico/CredentialsModel.h"

#include "portico/BitmapIds.h"
#include "portico/PasswordChecks.h"

namespace Tresora::UI {

CredentialsLayout CredentialsLayoutFor(int mode, int dpiClass) {
    const bool large = dpiClass != 0;
    switch (mode) {
        case 0:
            // The values are matched to the fields of CredentialsLayout by position, so reordering
            // the struct means reordering every return here.
            return {"&Encrypt", BmpOkEncrypt,
                    large ? BmpHeaderEncryptLarge : BmpHeaderEncryptSmall,
                    "Encrypt selected files", 0, false, true, true, true};
        case 1:
            return {"&Decrypt", BmpOkDecrypt,
                    large ? BmpHeaderDecryptLarge : BmpHeaderDecryptSmall,
                    "Decrypt selected files", 1, true, false, false, false};
        case 3:
            // No header picture in this mode, so dpiClass has no effect.
            return {"&View", BmpOkDecrypt, 0, "Enter your password", 6, true, false, false, false};
        default:
            return {"&Encrypt", 0, 0, "", -1, false, true, true, false};
    }
}

bool ShouldPrefill(bool cacheHasPassword, bool cacheAlwaysPrefill, unsigned long cachePassword) {
    return cacheHasPassword && (cacheAlwaysPrefill || cachePassword != 0);
}

}  // namespace Tresora::UI

#pragma once
// The rules of the credentials dialog: what each mode shows, its texts and pictures, its help
// topic, and when the dialog pre-fills from the caller's credential cache.
#include "platform/CString.h"

namespace Tresora::UI {

struct CredentialsLayout {
    const char* okText;      // "&Encrypt", "&Decrypt" or "&View"
    int okBitmap;            // 6011 or 6012; 0: none
    int headerBitmap;        // 0: none
    const char* title;       // drawn beside the header picture; empty for none
    int helpTopic;           // -1: none
    bool passwordOnly;       // confirmation, hint and their labels hidden and disabled
    bool strengthShown;      // level label, picture, advice and their frame
    bool randomShown;        // the Random button
    bool rateStrength;       // the password field rates what is typed
};

// mode 0 encrypt, 1 decrypt, 3 view; any other mode is laid out like 0 without the mode's
// title, header picture, OK picture, strength rating and help topic.
CredentialsLayout CredentialsLayoutFor(int mode, int dpiClass);

// The dialogs pre-fill only when the cache holds a password and either the cache asks for it
// always or the "CachePassword" setting is on.
bool ShouldPrefill(bool cacheHasPassword, bool cacheAlwaysPrefill, unsigned long cachePassword);

// The header picture's side in pixels: 32 at DPI class 0, else 40.
inline int HeaderPictureSize(int dpiClass) { return dpiClass == 0 ? 32 : 40; }

// The Arial height (pixels) of header texts and level labels: 16, 17 or 18 by DPI class.
inline int HeaderFontHeight(int dpiClass) { return 16 + (dpiClass < 0 ? 0 : dpiClass > 2 ? 2 : dpiClass); }

}  // namespace Tresora::UI

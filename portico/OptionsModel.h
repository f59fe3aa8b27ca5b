#pragma once
// The rules of the options dialog: the cipher list, the pass count's display, the example
// pictures, and whether the file-manager password cache can be offered.
#include <cstdint>
#include <vector>

#include "platform/CString.h"

namespace Tresora::UI {

struct CipherChoice {
    CString name;
    CString description;
    int id;  // 0 Blowfish, 1 AES
};
// AES first, then Blowfish; the texts are the suite's own.
std::vector<CipherChoice> BuildCipherList();
// The entry shown for a stored cipher value: the one with that id, else the first.
size_t CipherIndexFor(unsigned long stored, const std::vector<CipherChoice>& list);

inline constexpr int kMinPasses = 1;
inline constexpr int kMaxPasses = 16;
// A stored pass count shown on the slider (1 to 16).
int ClampPasses(unsigned long stored);

// The speed and strength bars (range 1 to 32) and the two digit pictures for a pass count.
struct PassDisplay {
    int speed;
    int strength;
    uint32_t speedColour;     // 0xRRGGBB
    uint32_t strengthColour;
    int tensBitmap;
    int unitsBitmap;
};
PassDisplay UpdatePassDisplay(int passes);
inline constexpr int kBarMaximum = 32;
// The picture of one digit character; 1037 (a zero) for anything else.
int DigitBitmap(char digit);

// The example pictures: extension hidden 1038 or shown 1039; name hidden 1040 or shown 1041.
inline int ExtensionExample(bool hidden) { return hidden ? 1038 : 1039; }
inline int NameExample(bool hidden) { return hidden ? 1040 : 1041; }

inline constexpr const char* kCacheExplanation =
    "Select this option if you would like the last entered password and hint to automatically "
    "be remembered and populated on any password entry screen.\nTresora 2 maintains an "
    "in-memory, encrypted cache of your last password which will automatically be used when "
    "you need to enter a password. This cache is cleared every time the computer is restarted, "
    "or when you click the clear cache button.";

// The cache part of the dialog is shown only when the cache can live in a session runtime
// folder (emptied at logout and restart, as its explanation promises).
bool CacheCanLiveHere();

// The clear button's own id (Escape and the close box must not clear).
inline constexpr int kClearCacheId = 1048;

}  // namespace Tresora::UI

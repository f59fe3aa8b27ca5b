/*
 * Turns stored option values into what the options dialog shows. A stored cipher id becomes an
 * index into the list from BuildCipherList; a pass count becomes bar lengths, colours and two
 * digit pictures in UpdatePassDisplay, which does not limit its argument and so needs a count
 * already put in range by ClampPasses. Nothing is kept between calls.
 */
#include "portico/OptionsModel.h"

#include <cstdio>

#include "platform/SharedBlock.h"

namespace Tresora::UI {

std::vector<CipherChoice> BuildCipherList() {
    return {
        {"AES 256bit",
         "AES is the approved FIPS cipher first published in 1998.\n\nAES is included in a large "
         "number of encryption products and may be used by U.S. government departments and "
         "agencies to protect classified information up to the Top Secret level.\n\nAES is the "
         "recommended encryption algorithm for version 4.xx and above",
         1},
        {"Blowfish 256bit",
         "Blowfish 256@ Blowfish is a symmetric-key block cipher, designed in 1993 and included "
         "in a large number of cipher suites and encryption products. Blowfish provides a good "
         "encryption rate in software and no effective cryptanalysis of it has been found to "
         "date.\n\nBlowfish is still classified as secure but we recommend you only use this "
         "algorithm when sharing files with users of Tresora 2 Professional version 3.x or less.",
         0},
    };
}

// The result is a position, not an id: with the list above, stored 1 gives 0, stored 0 gives 1 and
// an unknown 7 gives 0. An empty list also gives 0, which is then no valid index.
size_t CipherIndexFor(unsigned long stored, const std::vector<CipherChoice>& list) {
    for (size_t i = 0; i < list.size(); ++i)
        if (static_cast<unsigned long>(list[i].id) == stored) return i;
    return 0;
}

int ClampPasses(unsigned long stored) {
    // Compared while still unsigned, so a huge stored value becomes 16 and cannot turn negative in
    // the cast to int.
    if (stored < static_cast<unsigned long>(kMinPasses)) return kMinPasses;
    if (stored > static_cast<unsigned long>(kMaxPasses)) return kMaxPasses;
    return int(stored);
}

int DigitBitmap(char digit) {
    static const int bitmaps[10] = {1037, 1032, 1036, 1035, 1029, 1028, 1034, 1033, 1027, 1031};
    return digit >= '0' && digit <= '9' ? bitmaps[digit - '0'] : 1037;
}

PassDisplay UpdatePassDisplay(int p) {
    PassDisplay d;
    // The formula would give 34 for one pass, over the bar's maximum of 32; 2 passes give 32 and
    // 16 passes give 4.
    d.speed = p == 1 ? 32 : 2 * (18 - p);
    d.strength = p + 15;
    if (p <= 3) {
        d.speedColour = 0x199900;
        d.strengthColour = 0x199900;
    } else if (p <= 5) {
        d.speedColour = 0x00C13F;
        d.strengthColour = 0x2D652B;
    } else if (p <= 8) {
        d.speedColour = 0xE1B700;
        d.strengthColour = 0x00D8CC;
    } else if (p <= 12) {
        d.speedColour = 0xF09609;
        d.strengthColour = 0x00ABA9;
    } else {
        d.speedColour = 0xE51400;
        d.strengthColour = 0x1BA1E2;
    }
    char text[16];
    // The precision pads to two digits: 7 prints as 07, which gives the pictures 1037 and 1033.
    std::snprintf(text, sizeof text, "%.2d", p);
    d.tensBitmap = DigitBitmap(text[0]);
    d.unitsBitmap = DigitBitmap(text[1]);
    return d;
}

bool CacheCanLiveHere() { return !Tresora::Platform::SharedBlockPath().empty(); }

}  // namespace Tresora::UI

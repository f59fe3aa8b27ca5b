/*
 * Turns a password into a score, a level and a label. RatePassword has Classify count the
 * characters by kind, and Classify takes one code point at a time from DecodeUtf8; points for
 * length and variety are then added up and cut into bands. The common-password look-up comes last
 * and overrides whatever the bands gave.
 */
#include "core/model/PasswordStrength.h"

#include <locale.h>
#include <wctype.h>

#include "core/model/CommonPasswords.h"

namespace {

// The character classes of Unicode, from a locale object of our own: the process's locale
// (setlocale) is never changed, since other threads use it.
locale_t UnicodeClasses() {
    // Created on first use and kept for the life of the process. newlocale gives 0 when the locale
    // is not available; Classify then uses the ASCII ranges alone and counts other characters as
    // symbols.
    static locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    return classes;
}

// Decodes the UTF-8 sequence at s[i] into cp and returns its length; a byte that starts no
// valid sequence gives cp = -1 and length 1.
size_t DecodeUtf8(std::string_view s, size_t i, long& cp) {
    unsigned char c = (unsigned char)s[i];
    size_t n;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        cp = -1;
        return 1;
    }
    if (i + n > s.size()) {
        cp = -1;
        return 1;
    }
    for (size_t k = 1; k < n; ++k) {
        unsigned char cc = (unsigned char)s[i + k];
        if ((cc & 0xC0) != 0x80) {
            cp = -1;
            return 1;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes, so overlong
    // forms fail. C0 80, for example, decodes to 0, which is below 0x80. Surrogates and values
    // above 0x10FFFF are refused too.
    static const long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = -1;
        return 1;
    }
    return n;
}

struct Counts {
    int length = 0, lower = 0, upper = 0, digits = 0, symbols = 0;
};

Counts Classify(std::string_view password) {
    Counts c;
    locale_t loc = UnicodeClasses();
    for (size_t i = 0; i < password.size();) {
        long cp;
        i += DecodeUtf8(password, i, cp);
        ++c.length;
        if (cp < 0) {
            ++c.symbols;
            continue;
        }
        wint_t w = (wint_t)cp;
        bool ascii = cp < 0x80;
        bool lower, upper, digit, alnum;
        if (ascii || !loc) {
            lower = cp >= 'a' && cp <= 'z';
            upper = cp >= 'A' && cp <= 'Z';
            digit = cp >= '0' && cp <= '9';
            alnum = lower || upper || digit;
        } else {
            lower = iswlower_l(w, loc);
            upper = iswupper_l(w, loc);
            digit = false;
            // A letter without case, such as a Chinese one, is alphanumeric but neither lower nor
            // upper, so it adds to the length alone.
            alnum = iswalnum_l(w, loc);
        }
        if (!alnum) ++c.symbols;
        if (lower)
            ++c.lower;
        else if (upper)
            ++c.upper;
        else if (digit)
            ++c.digits;
    }
    return c;
}

}  // namespace

const GradientZone StrengthZoneColours[7] = {
    {0xFFFFFF, 0xFFFFFF, 100}, {0xA200FF, 0xA200FF, 100}, {0xE51400, 0xE51400, 100},
    {0xF09609, 0xF09609, 100}, {0xFFDD05, 0xFFDD05, 100}, {0x339933, 0x339933, 100},
    {0x1BA1E2, 0x1BA1E2, 100},
};

PasswordRating RatePassword(std::string_view password) {
    PasswordRating r;
    const Counts c = Classify(password);
    // The bonuses below add up to 34 at most, so a password of fewer than 7 characters never
    // leaves the lowest band. "Abc123!" starts at 7 and gains 1+5 for its letters, 5+5 for its
    // digits, 5 for the symbol and 1+1+2+2 for the mixtures: 34, "Good".
    int score = c.length < 7 ? -100 : c.length;
    const int letters = c.lower + c.upper;
    if (c.lower >= 1) score += 1;
    if (c.upper >= 1) score += 5;
    if (c.upper >= 3) score += 2;
    if (c.digits >= 1) score += 5;
    if (c.digits >= 3) score += 5;
    if (c.symbols >= 1) score += 5;
    if (c.symbols >= 2) score += 5;
    if (c.digits >= 1 && c.symbols >= 1) score += 1;
    if (letters >= 1 && c.symbols >= 1) score += 1;
    if (letters >= 1 && c.digits >= 1) score += 2;
    if (c.upper >= 1 && c.lower >= 1) score += 2;

    if (c.length == 0) {
        r = PasswordRating{-100, 0, "Enter a password"};
    } else if (c.length <= 5) {
        r = PasswordRating{-100, 2, "Too Short"};
    } else if (score <= 9) {
        r = PasswordRating{score, 2, "Very Weak"};
    } else if (score <= 19) {
        r = PasswordRating{score, 3, "Weak"};
    } else if (score <= 29) {
        r = PasswordRating{score, 4, "Fair"};
    } else if (score > 39) {
        r = PasswordRating{score, 6, "Strong"};
    } else {
        r = PasswordRating{score, 5, "Good"};
    }
    // Must stay after the bands: a listed password gets level 1 however long or varied it is.
    if (CommonPasswords().Contains(password)) r = PasswordRating{kCommonPasswordScore, 1, "Common"};
    return r;
}

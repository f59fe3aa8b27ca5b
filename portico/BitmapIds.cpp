/*
 * Translates a picture's number into the file name of its PNG through a single switch, with no
 * state and no setup. The names are string literals, so the pointers stay valid for the whole run
 * and must not be freed. Several numbers share a name, so a name cannot be turned back into one
 * number. A number without a case yields null, which a caller has to test for.
 */
#include "portico/BitmapIds.h"

namespace Tresora::UI {

const char* BitmapFileName(int id) {
    // The switch is over an int, so enumerators and bare numbers can be mixed, but the compiler
    // does not warn about a BitmapId that has no case. A number used twice does not compile.
    switch (id) {
        case BmpHelp: return "button-help.png";
        case BmpHeaderKeyFileSmall: return "header-keyfile.png";
        case BmpOk: return "button-ok.png";
        case BmpHeaderChangeLarge: return "header-change-large.png";
        case BmpHeaderDecryptLarge: return "header-decrypt-large.png";
        case BmpHeaderEncryptLarge: return "header-encrypt-large.png";
        case BmpHeaderKeyFileLarge: return "header-keyfile-large.png";
        case BmpCopy: return "button-copy.png";
        case BmpNew: return "button-new.png";
        case BmpWarning: return "warning.png";
        case BmpRandom: return "button-random.png";
        case BmpHeaderRandomSmall: return "header-random.png";
        case BmpHeaderRandomLarge: return "header-random-large.png";
        case BmpKeyboard: return "button-keyboard.png";
        // The strength numbers run from 1075 to 1081 without a gap, and the picture for common
        // comes after strong.
        case BmpStrengthNone: return "strength-none.png";
        case BmpStrengthShort: return "strength-short.png";
        case BmpStrengthWeak: return "strength-weak.png";
        case BmpStrengthFair: return "strength-fair.png";
        case BmpStrengthGood: return "strength-good.png";
        case BmpStrengthStrong: return "strength-strong.png";
        case BmpStrengthCommon: return "strength-common.png";
        case BmpShowPassword: return "button-show.png";
        case BmpHidePassword: return "button-hide.png";
        case BmpOkEncrypt: return "button-encrypt.png";
        case BmpOkDecrypt: return "button-decrypt.png";
        case BmpKeyFile: return "button-keyfile.png";
        case BmpBrowse: return "button-browse.png";
        case BmpHeaderEncryptSmall: return "header-encrypt.png";
        case BmpHeaderDecryptSmall: return "header-decrypt.png";
        case BmpHeaderChangeSmall: return "header-change.png";
        case BmpCancel: return "button-cancel.png";
        // Both sizes share one picture: 6016 and 1050 give the same name, so the name does not
        // tell the size.
        case BmpHeaderEmailSmall:
        case BmpHeaderEmailLarge: return "kind-email.png";
        case BmpHeaderSfxSmall:
        case BmpHeaderSfxLarge: return "kind-sfx.png";
        case BmpHeaderZipSmall:
        case BmpHeaderZipLarge: return "kind-zip.png";
        case BmpHeaderSendDecrypted: return "kind-decrypt.png";
        case BmpHeaderSendEncrypted: return "kind-encrypt.png";
        // The same picture as BmpHeaderEncryptSmall, reached by a second number.
        case 1026: return "header-encrypt.png";
        case 1030: return "kind-shred.png";
        // The digits do not follow the numbers: 1027 is 8 and 1037 is 0, with 1030 being no digit
        // at all. A digit's number therefore cannot be calculated from the digit.
        case 1027: return "digit-8.png";
        case 1028: return "digit-5.png";
        case 1029: return "digit-4.png";
        case 1031: return "digit-9.png";
        case 1032: return "digit-1.png";
        case 1033: return "digit-7.png";
        case 1034: return "digit-6.png";
        case 1035: return "digit-3.png";
        case 1036: return "digit-2.png";
        case 1037: return "digit-0.png";
        // From here to 1041 the even number is the hidden example and the next odd one the shown
        // example.
        case 1038: return "example-extension-hidden.png";
        case 1039: return "example-extension-shown.png";
        case 1040: return "example-name-hidden.png";
        case 1041: return "example-name-shown.png";
    }
    // Gaps in the numbering end here too, such as 1042.
    return nullptr;
}

}  // namespace Tresora::UI

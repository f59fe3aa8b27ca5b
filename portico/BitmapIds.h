#pragma once
// The pictures of the library's dialogs by their numbers, and the embedded PNG each number
// names. The dialogs' rules pick numbers; only the windows load the pictures.
namespace Tresora::UI {

enum BitmapId : int {
    BmpHelp = 1021,
    BmpHeaderKeyFileSmall = 1022,
    BmpOk = 1023,
    BmpHeaderChangeLarge = 1048,
    BmpHeaderDecryptLarge = 1049,
    BmpHeaderEncryptLarge = 1051,
    BmpHeaderKeyFileLarge = 1054,
    BmpCopy = 1058,
    BmpNew = 1059,
    BmpWarning = 1060,
    BmpRandom = 1062,
    BmpHeaderRandomSmall = 1063,
    BmpHeaderRandomLarge = 1064,
    BmpKeyboard = 1073,
    BmpStrengthNone = 1075,
    BmpStrengthShort = 1076,
    BmpStrengthWeak = 1077,
    BmpStrengthFair = 1078,
    BmpStrengthGood = 1079,
    BmpStrengthStrong = 1080,
    BmpStrengthCommon = 1081,
    BmpShowPassword = 1082,  // on the button while the password is masked
    BmpHidePassword = 1083,  // on the button while the password is shown
    BmpOkEncrypt = 6011,
    BmpOkDecrypt = 6012,
    BmpKeyFile = 6014,
    BmpBrowse = 6015,
    BmpHeaderEncryptSmall = 10111,
    BmpHeaderDecryptSmall = 10144,
    BmpHeaderChangeSmall = 10188,
    BmpCancel = 60145,
    BmpHeaderEmailSmall = 6016,
    BmpHeaderEmailLarge = 1050,
    BmpHeaderSfxSmall = 10122,
    BmpHeaderSfxLarge = 1052,
    BmpHeaderZipSmall = 10155,
    BmpHeaderZipLarge = 1053,
    BmpHeaderSendDecrypted = 1043,
    BmpHeaderSendEncrypted = 1044,
};

// The embedded picture's name of a bitmap number; null for an unknown number.
const char* BitmapFileName(int id);

// The show/hide button's picture for a ShowPassword setting.
inline int ShowHideBitmap(unsigned long showPassword) {
    return showPassword != 0 ? BmpHidePassword : BmpShowPassword;
}

}  // namespace Tresora::UI

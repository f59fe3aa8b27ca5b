/*
 * Checks the texts of password dialogs and returns a result that names the warning and the field
 * to focus. Password limits count characters through Utf8Length, while the hint limit counts
 * bytes. CheckPasswordChange tests the current password first and then hands the new one to the
 * common check.
 */
#include "portico/PasswordChecks.h"

namespace Tresora::UI {

size_t Utf8Length(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = (unsigned char)text[i];
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                                : (c & 0xF8) == 0xF0 ? 4 : 1;
        // A sequence cut off by the end of the text counts byte by byte: E2 82 alone gives 2, the
        // full E2 82 AC gives 1.
        if (i + n > text.size()) n = 1;
        for (size_t k = 1; k < n; ++k)
            if (((unsigned char)text[i + k] & 0xC0) != 0x80) {
                n = 1;
                break;
            }
        i += n;
        ++count;
    }
    return count;
}

CheckResult ValidateCredentialsText(std::string_view password, std::string_view confirmation,
                                    int mode) {
    if (Utf8Length(password) <= 5) return {false, kPasswordTooShortMessage, CheckField::Password};
    if (IsPasswordOnlyMode(mode)) return {};
    if (password != confirmation)
        return {false, kPasswordsDoNotMatchMessage, CheckField::Password};
    return {};
}

CheckResult CheckHintLength(std::string_view hint) {
    if (hint.size() > kMaxHintBytes) return {false, kHintTooLongMessage, CheckField::Hint};
    return {};
}

CheckResult CheckPasswordChange(std::string_view newPassword, std::string_view confirmation,
                                std::string_view currentPassword) {
    if (Utf8Length(currentPassword) <= 5)
        return {false, kInvalidOriginalPasswordMessage, CheckField::Current};
    // Mode 0 is not a password-only mode, so the confirmation is compared too.
    return ValidateCredentialsText(newPassword, confirmation, 0);
}

ShowPasswordEffect ShowPasswordRule(unsigned long showPassword, int mode) {
    if (showPassword != 0) return {false, false};
    return {true, !IsPasswordOnlyMode(mode)};
}

}  // namespace Tresora::UI

#pragma once
// The checks every password dialog of the library runs at OK, and the show/hide rule of its
// password fields. No window is involved: the dialogs show what these say.
#include <string_view>

#include "platform/CString.h"

namespace Tresora::UI {

// The number of characters (not bytes) of a UTF-8 text; a byte that starts no valid sequence
// counts as one character.
size_t Utf8Length(std::string_view text);

// The longest hint an encrypted file's trailer holds, in bytes.
inline constexpr size_t kMaxHintBytes = 511;
inline constexpr const char* kHintTooLongMessage =
    "The hint is too long: it may have at most 511 bytes.";
inline constexpr const char* kPasswordTooShortMessage =
    "Password must be at least 6 characters long";
inline constexpr const char* kPasswordsDoNotMatchMessage = "Passwords do not match!";
inline constexpr const char* kInvalidOriginalPasswordMessage = "Invalid original password";

// Which field takes the focus after a failed check.
enum class CheckField { None, Password, Current, Hint };

struct CheckResult {
    bool ok = true;
    const char* message = nullptr;  // the warning to show when !ok
    CheckField focus = CheckField::None;
};

// Modes whose dialogs ask the password only (no confirmation, no hint).
inline bool IsPasswordOnlyMode(int mode) { return mode == 1 || mode == 3; }

// A password of at most 5 characters fails in every mode; modes 1 and 3 then pass; any other
// mode passes only when the confirmation equals the password byte for byte.
CheckResult ValidateCredentialsText(std::string_view password, std::string_view confirmation,
                                    int mode);

// A hint longer than kMaxHintBytes fails; the focus goes to the hint.
CheckResult CheckHintLength(std::string_view hint);

// The change-password dialog's order: the current password (at most 5 characters: "Invalid
// original password"), then the new one's length, then the confirmation.
CheckResult CheckPasswordChange(std::string_view newPassword, std::string_view confirmation,
                                std::string_view currentPassword);

// What the show/hide setting does to a dialog's two password fields.
struct ShowPasswordEffect {
    bool masked = true;               // both fields show '*'
    bool revealConfirmation = false;  // the confirmation and its label are enabled and shown
};
// A non-zero setting shows both fields in clear. Zero masks both and, unless mode is 1 or 3,
// shows the confirmation field and its label.
ShowPasswordEffect ShowPasswordRule(unsigned long showPassword, int mode);

// The new setting of the show/hide button: 1 when it was 0, else 0.
inline unsigned long ToggledShowPassword(unsigned long value) { return value == 0 ? 1 : 0; }

}  // namespace Tresora::UI

#pragma once
// The rules of the change-password dialog beyond its checks (PasswordChecks.h).
namespace Tresora::UI {

// The header text of a change: empty for an unknown value.
const char* ChangePasswordHeader(int change);
// The header picture by DPI class: 10188 at class 0, else 1048.
int ChangePasswordHeaderBitmap(int dpiClass);
// The hint put in after a key file made the new password.
inline constexpr const char* kCreatedFromFileHint = "Created from file";
// The key-file dialog's mode for the new password (confirmation and hint asked) and for the
// current one (neither).
inline constexpr int kNewPasswordKeyFileMode = 0;
inline constexpr int kCurrentPasswordKeyFileMode = 1;
inline constexpr int kChangePasswordHelpTopic = 8;

}  // namespace Tresora::UI

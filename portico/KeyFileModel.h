#pragma once
// The key-file password: the first 2048 bytes of a file hashed with SHA-256, written as 64
// lower-case hex digits, optionally prefixed by a second password. Files encrypted with such a
// password depend on this text never changing.
#include <sys/types.h>

#include <string_view>

#include "platform/CString.h"
#include "portico/PasswordChecks.h"

namespace Tresora::UI {

inline constexpr size_t kKeyFileBytes = 2048;

// The key text of some bytes (only the first 2048 count).
CString KeyTextOfBytes(std::string_view bytes);

// How the reader reads; tests inject short reads.
using ReadFunction = ssize_t (*)(int fd, void* buffer, size_t count);

// The key text of a file: a regular file only, opened without blocking (a FIFO or device is
// refused, never waited for), read until 2048 bytes or its end. False with a reason in error
// when it cannot be used; key is then unchanged.
bool KeyTextFromFile(const CString& path, CString& key, CString& error,
                     ReadFunction read = nullptr);

// The key the dialog returns: the second password followed directly by the key text.
CString ComposeKey(std::string_view secondPassword, std::string_view keyText);

// "Keyfile = " and the path.
CString KeyFileLabel(const CString& path);

inline constexpr const char* kSelectValidFileMessage =
    "Please select a valid file.\n\nTo use a file as a password select the browse button and "
    "choose a suitable file.";

// Use Key's checks in order: a key text of at most 12 characters; then, when a second
// password was typed, its length and (modes other than 1 and 3) its confirmation; then, when
// the hint is asked (mode other than 1), its length.
CheckResult CheckUseKey(std::string_view keyText, std::string_view secondPassword,
                        std::string_view confirmation, std::string_view hint, int mode);

struct KeyFileLayout {
    bool confirmationAndHint;  // shown and enabled
    int headerBitmap;
    int widenPassword;  // pixels the second password grows by when the others are hidden
};
KeyFileLayout KeyFileLayoutFor(int mode, int dpiClass);

inline constexpr int kKeyFileHelpTopic = 2;

}  // namespace Tresora::UI

namespace Tresora::UI {
// The folder the key-file picker opens in: the user's XDG desktop folder (user-dirs.dirs,
// else ~/Desktop) when it exists, else empty.
CString KeyFileStartFolder();
}  // namespace Tresora::UI

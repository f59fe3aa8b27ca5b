/*
 * Turns a file's leading bytes into a text used as a password, and holds the checks, layout and
 * start folder of the dialog for it. KeyTextFromFile reads the bytes and hands them to
 * KeyTextOfBytes, which hashes them; ComposeKey then puts the second password in front.
 * CheckUseKey judges the parts before they are joined.
 */
#include "portico/KeyFileModel.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/crypto/sha2.h"
#include "platform/CString.h"
#include "platform/UniqueFd.h"
#include "platform/WipedBytes.h"
#include "portico/BitmapIds.h"

namespace Tresora::UI {

CString KeyTextOfBytes(std::string_view bytes) {
    // The cut also keeps the size within range of the int32_t cast below.
    if (bytes.size() > kKeyFileBytes) bytes = bytes.substr(0, kKeyFileBytes);
    Tresora::Security::sha2 digest(bytes.data(), (int32_t)bytes.size());
    // The text itself is the password, so upper-case digits would make a different one.
    static const char digits[] = "0123456789abcdef";
    CString text;
    text.reserve(64);
    const unsigned char* key = digest.GetKey();
    for (int i = 0; i < 32; ++i) {
        // High half first: the byte 0x3a becomes "3a".
        text += digits[key[i] >> 4];
        text += digits[key[i] & 15];
    }
    return text;
}

bool KeyTextFromFile(const CString& path, CString& key, CString& error, ReadFunction read) {
    if (!read) read = ::read;
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the type check
    // can refuse it. O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC
    // closes the descriptor in programs started by exec.
    const Tresora::Platform::UniqueFd file(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file) {
        error = "The file cannot be opened: " + CString(strerror(errno)) + ".";
        return false;
    }
    struct stat st;
    // Checks the open descriptor, not the path, so the file tested is the file read even if the
    // path is replaced meanwhile.
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "Only a regular file can be used as a key file.";
        return false;
    }
    Tresora::Platform::Wiped<char[kKeyFileBytes]> buffer;
    size_t got = 0;
    // One read may return less than asked, and hashing a partial read would give another key.
    // After reads of 1000 and 1000 bytes, the next asks for the remaining 48.
    while (got < kKeyFileBytes) {
        const ssize_t n = read(file.Get(), buffer.Get() + got, kKeyFileBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "The file cannot be read: " + CString(strerror(errno)) + ".";
            return false;
        }
        // An empty file ends here with got at 0 and still gives a key text, the same for every
        // empty file.
        if (n == 0) break;
        got += size_t(n);
    }
    key = KeyTextOfBytes(std::string_view(buffer.Get(), got));
    return true;
}

CString ComposeKey(std::string_view secondPassword, std::string_view keyText) {
    CString key;
    key.reserve(secondPassword.size() + keyText.size());
    key.append(secondPassword);
    key.append(keyText);
    return key;
}

CString KeyFileLabel(const CString& path) { return "Keyfile = " + path; }

CheckResult CheckUseKey(std::string_view keyText, std::string_view secondPassword,
                        std::string_view confirmation, std::string_view hint, int mode) {
    // Catches an empty key text; one made by KeyTextOfBytes has 64 characters and passes.
    if (Utf8Length(keyText) <= 12) return {false, kSelectValidFileMessage, CheckField::None};
    if (!secondPassword.empty()) {
        CheckResult r = ValidateCredentialsText(secondPassword, confirmation, mode);
        if (!r.ok) return r;
    }
    if (mode != 1) return CheckHintLength(hint);
    return {};
}

KeyFileLayout KeyFileLayoutFor(int mode, int dpiClass) {
    static const int widen[] = {176, 205, 216};
    const int header = dpiClass == 0 ? BmpHeaderKeyFileSmall : BmpHeaderKeyFileLarge;
    // The class is clamped to the table: -1 uses 176 and 5 uses 216.
    if (mode == 1) return {false, header, widen[dpiClass < 0 ? 0 : dpiClass > 2 ? 2 : dpiClass]};
    return {true, header, 0};
}

}  // namespace Tresora::UI

#include <filesystem>
#include <fstream>

#include "platform/XdgFolders.h"

namespace Tresora::UI {

CString KeyFileStartFolder() {
    const CString home = Tresora::Platform::HomeFolder();
    CString desktop;
    std::ifstream dirs(Tresora::Platform::XdgConfigHome() + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        const std::string prefix = "XDG_DESKTOP_DIR=\"";
        // The size test rejects a line that stops right after the opening quote. That quote would
        // otherwise pass as the closing one, and the length below would wrap.
        if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        desktop = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (desktop.rfind("$HOME", 0) == 0) desktop = home + desktop.substr(5);
    }
    // A relative value is replaced by the default as well.
    if (desktop.empty() || desktop[0] != '/') desktop = home + "/Desktop";
    std::error_code ec;
    // With the error code given, a failed lookup counts as no folder instead of throwing.
    return std::filesystem::is_directory(desktop, ec) ? desktop : CString();
}

}  // namespace Tresora::UI

#include "core/protect/DataProtection.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/crypto/AES.h"
#include "platform/AtomicFile.h"
#include "core/protect/HmacSha256.h"
#include "platform/Random.h"
#include "platform/RuntimeFolder.h"
#include "platform/UniqueFd.h"

namespace Tresora::Security {

namespace {

constexpr unsigned char kVersion = 1;
constexpr size_t kKeySize = 32;
constexpr size_t kIvSize = 16;
constexpr size_t kBlock = 16;
constexpr size_t kHeader = 1 + kIvSize;
constexpr char kCipherLabel[] = "Tresora data protection: cipher key";
constexpr char kMacLabel[] = "Tresora data protection: authentication key";

using Key = Platform::Wiped<unsigned char[kKeySize]>;

// The cipher and authentication keys.
struct Keys {
    Key cipher;
    Key mac;
};

// Reads the user's key file: a regular file (not a link) of exactly 32 bytes, owned by the
// user and closed to everyone else. Anything else is refused rather than replaced.
bool ReadKeyFile(const CString& path, Key& key, int& err) {
    const Platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        err = errno;
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & 077) == 0 && st.st_size == off_t(kKeySize);
    size_t got = 0;
    while (ok && got < kKeySize) {
        ssize_t n = ::read(fd.Get(), key.Get() + got, kKeySize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else got += size_t(n);
    }
    err = ok ? 0 : EPERM;
    if (!ok) key.Wipe();
    return ok;
}

// The user's key, made on first use. Two processes making it at once agree on one: each
// writes a candidate under a fresh name and links it into place, and the loser reads the
// winner's.
bool LoadKey(Key& key) {
    CString path;
    try {
        path = Platform::PrivateRuntimePath(DataProtectionKeyName);
    } catch (const CFileException&) {
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        int err = 0;
        if (ReadKeyFile(path, key, err)) return true;
        if (err != ENOENT) return false;
        Key fresh;
        Platform::RandomBytes(fresh.Get(), fresh.Size());
        try {
            Platform::AtomicFileWriter writer(path, 0600);
            writer.File().Write(fresh.Get(), fresh.Size());
            writer.Commit(Platform::AtomicFileWriter::Mode::NoReplace);
        } catch (const CFileException& e) {
            if (e.m_lOsError != EEXIST) return false;
        }
    }
    return false;
}

bool DeriveKeys(Keys& keys) {
    Key master;
    if (!LoadKey(master)) return false;
    HmacSha256(master.Get(), master.Size(), kCipherLabel, sizeof kCipherLabel - 1, keys.cipher.Get());
    HmacSha256(master.Get(), master.Size(), kMacLabel, sizeof kMacLabel - 1, keys.mac.Get());
    return true;
}

}  // namespace

bool ProtectData(std::string_view text, DataBlob& blob) {
    blob.clear();
    Keys keys;
    if (!DeriveKeys(keys)) return false;

    // The text, its zero byte and the padding go straight into the blob and are encrypted
    // there in place, so no other clear copy is made.
    size_t plain = text.size() + 1;
    size_t padded = (plain / kBlock + 1) * kBlock;
    blob.resize(kHeader + padded + HmacSha256Size);
    blob[0] = kVersion;
    Platform::RandomBytes(&blob[1], kIvSize);
    unsigned char* body = &blob[kHeader];
    if (!text.empty()) std::memcpy(body, text.data(), text.size());
    body[text.size()] = 0;
    std::memset(body + plain, int(padded - plain), padded - plain);

    unsigned char chain[kBlock];
    std::memcpy(chain, &blob[1], kBlock);
    AES aes;
    aes.SetKey(keys.cipher.Get(), kKeySize);
    aes.EncryptCBC(body, body, padded, chain);

    HmacSha256(keys.mac.Get(), kKeySize, blob.data(), kHeader + padded, &blob[kHeader + padded]);
    return true;
}

bool UnprotectData(const DataBlob& blob, Platform::Secret& text) {
    text.Clear();
    if (blob.size() < kHeader + kBlock + HmacSha256Size || blob[0] != kVersion) return false;
    size_t padded = blob.size() - kHeader - HmacSha256Size;
    if (padded % kBlock != 0) return false;
    Keys keys;
    if (!DeriveKeys(keys)) return false;

    unsigned char mac[HmacSha256Size];
    HmacSha256(keys.mac.Get(), kKeySize, blob.data(), kHeader + padded, mac);
    if (!EqualConstantTime(mac, &blob[kHeader + padded], HmacSha256Size)) return false;

    DataBlob plain(padded);
    unsigned char chain[kBlock];
    std::memcpy(chain, &blob[1], kBlock);
    AES aes;
    aes.SetKey(keys.cipher.Get(), kKeySize);
    aes.DecryptCBC(&blob[kHeader], plain.data(), padded, chain);

    bool ok = false;
    unsigned pad = plain[padded - 1];
    if (pad >= 1 && pad <= kBlock) {
        ok = true;
        for (size_t i = padded - pad; i < padded; ++i) ok = ok && plain[i] == pad;
    }
    if (ok) {
        // The text ends at its first zero byte, which the padding never lies before.
        const char* p = reinterpret_cast<const char*>(plain.data());
        text.Assign(std::string_view(p, strnlen(p, padded - pad)));
    }
    return ok;
}

Platform::Secret UnprotectData(const DataBlob& blob) {
    Platform::Secret text;
    UnprotectData(blob, text);
    return text;
}

}  // namespace Tresora::Security

/*
 * Answers questions about encrypted files by reading their trailers, and makes up names for new
 * files. Password checks try the typed password first and then its Windows-1252 form; a form fits
 * when the key check it deciphers equals the key derived from that same form. The original name is
 * deciphered only after such a match. Most read failures become a plain false, an empty string or
 * a fixed text instead of an exception. The naming functions create nothing on the disk, so a name
 * they return is not reserved.
 */
#include "core/engine/EncryptedFileUtils.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "core/engine/CFileHeader.h"
#include "core/crypto/CipherFactory.h"
#include "core/engine/EngineFileOps.h"
#include "core/crypto/InitVector.h"
#include "platform/Random.h"
#include "platform/PathParts.h"

namespace Tresora::Security {

using Tresora::Platform::ExtensionOf;

namespace {

// lstat does not follow a symbolic link, so a link whose target is gone still counts as a taken
// name.
bool NameExists(const CString& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Compares case-sensitively, unlike HasEncryptedExtension. The size test comes first because the
// subtraction would wrap round for a tail longer than s.
bool EndsWith(const CString& s, const CString& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Text that is not valid UTF-8 is taken to be Windows-1252.
CString AsUtf8(const CString& text) {
    return Platform::IsValidUtf8(text) ? text : Platform::Windows1252ToUtf8(text);
}

}  // namespace

// Gives one or two forms, the typed one first. A password "é" is the bytes C3 A9 in UTF-8 and E9
// in Windows-1252, so it gives two; "abc" gives one, as does a password with a character that
// Windows-1252 lacks.
PasswordFormList PasswordForms(const CString& password) {
    PasswordFormList forms;
    forms.reserve(2);  // no reallocation leaves a copy behind
    forms.emplace_back(password);
    Platform::WipedText legacy;
    if (Platform::HasNonAscii(password) && Platform::Utf8ToWindows1252(password, legacy) &&
        legacy != password)
        forms.emplace_back(legacy);
    return forms;
}

bool IsEncryptedFile(const CString& path, bool byExtension) {
    return byExtension ? HasEncryptedExtension(path) : HasTrailerTag(path);
}

bool HasEncryptedExtension(const CString& path) {
    return !path.empty() && Platform::EqualsNoCase(ExtensionOf(path), kEncryptedExtension);
}

bool HasTrailerTagOpen(CFile& file) {
    int64_t length = file.GetLength();
    // A file holding nothing but the tag does not count. With the 5-byte tag, length 5 fails and
    // length 6 reads from offset 1. The seek leaves the position at the end, as the read below
    // does for longer files.
    if (length <= CFileHeader::kTagLength) {
        file.SeekToEnd();
        return false;
    }
    char tail[CFileHeader::kTagLength];
    file.Seek(length - CFileHeader::kTagLength, CFile::begin);
    file.ReadExact(tail, sizeof tail);
    return memcmp(tail, CFileHeader::kTag, sizeof tail) == 0;
}

bool HasTrailerTagAt(const CFile& file, int64_t length) {
    if (length <= CFileHeader::kTagLength) return false;
    char tail[CFileHeader::kTagLength];
    ssize_t n;
    // A read interrupted by a signal is tried again. A short read gives false below, before the
    // unfilled part of tail could be compared.
    do {
        n = ::pread(file.GetHandle(), tail, sizeof tail, off_t(length - CFileHeader::kTagLength));
    } while (n < 0 && errno == EINTR);
    return n == ssize_t(sizeof tail) && memcmp(tail, CFileHeader::kTag, sizeof tail) == 0;
}

bool HasTrailerTag(const CString& path) {
    try {
        CFile file;
        if (!EngineFileOps::OpenForReading(path, file, nullptr)) return false;
        return HasTrailerTagOpen(file);
    } catch (const CFileException&) {
        return false;
    }
}

CString ReadPasswordHint(const CString& path) {
    CFile file;
    if (!EngineFileOps::OpenForReading(path, file, nullptr)) return "Cant read hint!";
    try {
        CFileHeader header;
        if (header.Read(file)) {
            CString hint = header.GetHint();
            if (!hint.empty()) return hint;
        }
    } catch (const CFileException&) {
    }
    return "No hint available";
}

CString GetPasswordHint(const CString& path) { return ReadPasswordHint(path); }

CString StoredHint(const CString& path) {
    CFile file;
    if (!EngineFileOps::OpenForReading(path, file, nullptr)) return CString();
    try {
        CFileHeader header;
        return header.Read(file) ? header.GetHint() : CString();
    } catch (const CFileException&) {
        return CString();
    }
}

bool CheckPassword(const unsigned char* decipheredKeyCheck, const CString& password,
                   const CipherSettings& settings) {
    // CreateKey gets a copy, since the caller's settings are const, and the key length is then
    // taken from that copy. The length must be positive and fit the derived key, or the comparison
    // would read past it. The caller's buffer must hold at least as many bytes.
    CipherSettings s = settings;
    CipherFactory factory;
    std::unique_ptr<IKeyBase> key = factory.CreateKey(s, password, true);
    if (!key || s.GetKeyLength() <= 0 || size_t(s.GetKeyLength()) > key->GetKeySize()) return false;
    return KeysEqual(decipheredKeyCheck, key->GetKey(), s);
}

bool KeysEqual(const unsigned char* a, const unsigned char* b, const CipherSettings& settings) {
    int32_t k = settings.GetKeyLength();
    // A length of 0 must not match: memcmp over no bytes reports equality, and every password
    // would then pass.
    return k > 0 && memcmp(a, b, size_t(k)) == 0;
}

// Reads the trailer, finds the password form that opens the key check, then deciphers the stored
// name with the key of that form and the trailer's initialization vector.
bool GetOriginalFileName(const CString& password, const CString& path, CString& name) {
    try {
        CFile file;
        if (!EngineFileOps::OpenForReading(path, file, nullptr)) return false;
        CFileHeader header;
        header.Read(file);
        // The trailer's fields are in memory by now, so the file need not stay open while keys are
        // derived.
        file.Close();
        CipherSettings s = header.GetCipherSettings();
        Platform::WipedBytes check;
        for (const CString& form : PasswordForms(password)) {
            if (!header.DecryptKeyCheck(form, check) || !CheckPassword(check.data(), form, s))
                continue;
            CipherFactory factory;
            CipherSettings keyed = s;
            std::unique_ptr<IKeyBase> key = factory.CreateKey(keyed, form, true);
            std::unique_ptr<IBlockCipher> cipher = factory.CreateCipher(keyed);
            std::unique_ptr<ICipherMode> mode = factory.CreateMode(keyed);
            if (!key || !cipher || !mode) break;
            cipher->SetKey(key->GetKey(), uint32_t(keyed.GetKeyLength()));
            InitVector iv;
            iv.SetFromHex(header.GetIV());
            // The stored name may be in Windows-1252, so it is brought to UTF-8 for the caller.
            name = AsUtf8(mode->DecryptString(header.GetEncryptedName(), *cipher, iv));
            return true;
        }
        name = "Incorrect Password!";
        return false;
    } catch (const CFileException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void FilterFilesByPassword(const CString& password, const std::vector<CString>& paths,
                           std::vector<CString>& result, Tresora::UI::ProgressItem* progress) {
    CipherFactory factory;
    const PasswordFormList forms = PasswordForms(password);
    std::vector<Platform::WipedBytes> defaultKeys;
    // The default keys are derived once for each form, not again for each file: with two forms and
    // 100 files that is 2 derivations in place of 200. defaultKeys[i] belongs to forms[i], and the
    // loop below relies on that pairing.
    for (const CString& form : forms) {
        CipherSettings d;
        d.LoadDefaults();
        std::unique_ptr<IKeyBase> key = factory.CreateKey(d, form, true);
        defaultKeys.emplace_back(key->GetKey(), key->GetKey() + key->GetKeySize());
    }
    Platform::WipedBytes check;
    for (const CString& path : paths) {
        CFile file;
        if (!EngineFileOps::OpenForReading(path, file, nullptr)) continue;
        bool match = false;
        try {
            CFileHeader header;
            header.Read(file);
            CipherSettings s = header.GetCipherSettings();
            const size_t k = size_t(s.GetKeyLength());
            for (size_t i = 0; i < forms.size() && !match; ++i) {
                // The key check is deciphered with the file's own settings but compared with the
                // key of the defaults, so a file keyed with other settings is left out even when
                // the password is right. The size test keeps memcmp inside the default key; a
                // negative length, turned into a huge k, fails it too.
                match = header.DecryptKeyCheck(forms[i], check) && k <= defaultKeys[i].size() &&
                        memcmp(check.data(), defaultKeys[i].data(), k) == 0;
            }
        } catch (const CFileException&) {
        }
        file.Abort();
        if (match) result.push_back(path);
        // Reached also when reading the trailer threw: that file counts as no match but still
        // moves the progress on.
        if (progress) progress->StepIt();
    }
}

// The extension includes its dot, so "/d/a.txt" becomes "/d/a".
CString StripExtension(const CString& path) {
    CString ext = ExtensionOf(path);
    return path.substr(0, path.size() - ext.size());
}

CString ReplaceExtension(const CString& path, const CString& ext) {
    return StripExtension(path) + ext;
}

// With ext ".t2p", "/d/a.txt" gives "/d/a.t2p" and then "/d/a_1.t2p" when the extension is
// dropped, otherwise "/d/a.txt.t2p" and then "/d/a.txt_1.t2p". ownName is compared as text, so it
// must be spelled like the candidate to count as free.
CString MakeUniqueFileName(const CString& base, const CString& ext, bool dropExtension,
                           const CString& ownName) {
    auto taken = [&ownName](const CString& name) { return name != ownName && NameExists(name); };
    CString stem;
    if (ExtensionOf(base).empty()) {
        CString candidate = base + ext;
        if (!taken(candidate)) return candidate;
        stem = base;
    } else {
        CString candidate = dropExtension ? ReplaceExtension(base, ext) : base;
        // Matters when the extension is kept: a base that already ends in ext does not get it
        // twice.
        if (!EndsWith(candidate, ext)) candidate += ext;
        if (!taken(candidate)) return candidate;
        stem = dropExtension ? StripExtension(base) : base;
    }
    for (int n = 1; n <= 4999; ++n) {
        CString candidate = stem + "_" + std::to_string(n) + ext;
        if (!taken(candidate)) return candidate;
    }
    return CString();
}

CString MakeObfuscatedName(const CString& base, CString& namePart, const CipherSettings& settings,
                           bool hideExtension) {
    // Without a positive key length 32 is used, giving 64 digits. A key length of 16 with base
    // "/d/a.txt" gives 32 digits followed by ".txt.t2p", or by ".t2p" alone when the extension is
    // hidden.
    int32_t k = settings.GetKeyLength() > 0 ? settings.GetKeyLength() : 32;
    namePart = "/" + Platform::RandomHex(size_t(2 * k), true) +
               (hideExtension ? CString() : ExtensionOf(base)) + kEncryptedExtension;
    size_t slash = base.find_last_of('/');
    // A bare file name gets a bare name back, while namePart keeps its leading slash.
    if (slash == CString::npos) return namePart.substr(1);
    return base.substr(0, slash) + namePart;
}

bool IsFileLocked(const CString& path) {
    CFile file;
    if (!EngineFileOps::OpenForReading(path, file, nullptr)) return true;
    struct flock fl;
    // Zeroing also sets l_pid to 0, which the open-file-description lock commands require, and
    // l_start and l_len to 0, which together cover the whole file.
    memset(&fl, 0, sizeof fl);
    // Asks whether a read lock could be placed, without placing it. Only a write lock held
    // elsewhere conflicts; otherwise the kernel sets l_type to F_UNLCK, so other readers do not
    // make the file count as locked.
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(file.GetHandle(), F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

}  // namespace Tresora::Security

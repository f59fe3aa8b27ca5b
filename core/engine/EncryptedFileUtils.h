#pragma once
// Work on encrypted files without running the whole engine: is a file encrypted (by its
// extension or by its trailer tag), its password hint and original name, password checks,
// names for new files, and whether a file is locked. None keeps a file open on return.
#include <vector>

#include "platform/CString.h"
#include "core/settings/CipherSettings.h"
#include "platform/File.h"
#include "core/progress/ProgressItem.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

inline constexpr const char* kEncryptedExtension = ".t2p";

// HasEncryptedExtension when byExtension is set, else HasTrailerTag.
bool IsEncryptedFile(const CString& path, bool byExtension);
// The file name's own extension is ".t2p" (any case).
bool HasEncryptedExtension(const CString& path);
// A regular file longer than 5 bytes whose last 5 bytes are "<tkk>". False when it cannot
// be opened or read.
bool HasTrailerTag(const CString& path);
// The same on an open file; leaves the position at the end.
bool HasTrailerTagOpen(CFile& file);
// The same on an open file of a known length, read where it stands: the position does not
// move. False when fewer than 5 bytes can be read there.
bool HasTrailerTagAt(const CFile& file, int64_t length);

// The stored hint; "Cant read hint!" when the file cannot be opened, "No hint available" when
// the hint is empty or the file has no readable trailer.
CString ReadPasswordHint(const CString& path);
CString GetPasswordHint(const CString& path);
// The hint as the user typed it: empty when there is none or it cannot be read.
CString StoredHint(const CString& path);

// True with the original name when the password is right; false with "Incorrect Password!"
// when it is wrong; false with name unchanged when the file cannot be opened.
bool GetOriginalFileName(const CString& password, const CString& path, CString& name);

// Derives the key of password with settings (strengthened) and compares its first key-length
// bytes with a deciphered key check.
bool CheckPassword(const unsigned char* decipheredKeyCheck, const CString& password,
                   const CipherSettings& settings);
bool KeysEqual(const unsigned char* a, const unsigned char* b, const CipherSettings& settings);

// Appends to result, in input order, every path whose key check the password opens and whose
// settings derive the same key as this machine's defaults. Steps progress once per file that
// opened.
void FilterFilesByPassword(const CString& password, const std::vector<CString>& paths,
                           std::vector<CString>& result, Tresora::UI::ProgressItem* progress);

// A name for a new file that does not exist yet: base + ext, or (dropExtension) base with its
// extension replaced by ext; when that exists, "<stem>_<n><ext>" for n = 1 to 4999. The
// result always ends in ext. Empty when every numbered name is taken. ownName, when given, is
// taken as free: the file that the new one is to replace holds it.
CString MakeUniqueFileName(const CString& base, const CString& ext, bool dropExtension,
                           const CString& ownName = CString());
// A made-up name beside base: 2K random upper-case hexadecimal characters (K the settings'
// key length), base's extension unless hideExtension, then ".t2p". namePart receives the part
// from the '/' on. Whether the name exists is for the caller to find out when it creates it.
CString MakeObfuscatedName(const CString& base, CString& namePart, const CipherSettings& settings,
                           bool hideExtension);

// The path without its file name's extension (unchanged when the name has none).
CString StripExtension(const CString& path);
CString ReplaceExtension(const CString& path, const CString& ext);

// True when another program of the suite holds the file without sharing (an exclusive lock),
// or it cannot be opened for reading.
bool IsFileLocked(const CString& path);

// The password and, when it holds characters beyond ASCII, its Windows-1252 form, with which
// files made on Windows were keyed. The copies are wiped when the list goes.
class PasswordFormList : public std::vector<Platform::WipedText> {
public:
    PasswordFormList() = default;
    PasswordFormList(PasswordFormList&&) = default;
    PasswordFormList(const PasswordFormList&) = delete;
    PasswordFormList& operator=(const PasswordFormList&) = delete;
};
PasswordFormList PasswordForms(const CString& password);

}  // namespace Tresora::Security

#pragma once
// Re-encrypts an encrypted file under another password without its plaintext ever reaching
// a disk: the old ".t2p" is read in chunks, each chunk deciphered with the old key and
// enciphered with the new one in memory (the buffers wiped after each), into a staged output
// in the file's folder that replaces the old file in one rename once it is complete and on the
// disk. A failure at any point keeps the old file as it was and leaves nothing behind.
//
// The new file gets a fresh vector, the given cipher settings, hint and password; its
// original name, size, mode and times are those of the old file. It keeps its path unless
// SetNaming asks for the encryptor's naming.
#include <memory>
#include <optional>
#include <utility>

#include "core/engine/CFileHeader.h"
#include "core/engine/FileCipher.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

class FileRekeyer : public FileCipher {
public:
    // oldPassword opens the files (its Windows-1252 form is tried too, for files made on
    // Windows); newPassword and newHint are what they get, with newSettings.
    FileRekeyer(const CString& oldPassword, const CString& newPassword, const CString& newHint,
                const CipherSettings& newSettings);
    ~FileRekeyer() override;

    // Re-encrypts the file at path. 0, or a result code: -4 not an encrypted file, -5 the old
    // password does not open it, -16 damaged, -21 a newer format, -15 the new file could not
    // be written (-17 access denied, -19 disk full), -10 not found, -7/-9 not a regular file.
    int Rekey(CString& path);

    // Names each new file as the encryptor names a file of the original name in the same
    // folder under these settings. When that is the old file's name, the new file is renamed
    // over it; otherwise the new file is linked under its name and the old one removed once
    // the link is on the disk, so a crash leaves the old file, the new one, or both. Rekey
    // then sets path to the new name (-11 when no free name is found).
    void SetNaming(bool obfuscate, bool hideExtensions);

    // The file the next Rekey is to find at its path (device and inode, as a list took it):
    // another file there (replaced or swapped since), or one with other names (hard links,
    // which would keep the old password), is refused with -15, left as it is, and Refusal()
    // says why. Holds for one Rekey.
    void ExpectFile(unsigned long long device, unsigned long long inode);
    // Why the last Rekey refused its file (empty: it did not). A file whose name was given to
    // another file while it was re-keyed is refused this way too, expected or not.
    const CString& Refusal() const { return m_refusal; }

    // With durableBatch set (FileCipher), Rekey hands each complete new file to the batch and
    // returns 0 with heldIndex; the batch places it over the old file (or under its new name,
    // the old one then removed) only while the old name still holds the file that was read.
    // What became of it once the batch is placed: code 0, or the file's failure and why.
    struct HeldResult {
        int code = 0;
        CString reason;
        CString name;  // the name the new file was to take last
    };
    // Of the file the last Rekey held; null when it held none.
    std::shared_ptr<HeldResult> heldResult;

    // Rekey; hint and the other arguments are not used.
    int ProcessFile(CString& path, CString& hint, bool overwrite,
                    const CString& destinationFolder) override;
    int ProcessContents(CString& hint) override;

    // Bytes per chunk (a multiple of 16). Tests make it small.
    size_t chunkSize = size_t{1} << 20;

    class Keys;

private:
    // Keys for the file's settings that open its key check, or null.
    Keys* OpenKeys(const CFileHeader& header, const CipherSettings& fileSettings);
    // Gives the complete staged output its final name (see SetNaming): 0 or a result code;
    // path becomes the new name.
    int PlaceOutput(CString& path);
    // Hands the complete staged output to durableBatch (see heldResult): 0 or a result code.
    int HoldOutput(const CString& path);
    // A free name for the new file of base (the original name in the old file's folder).
    CString NewName(const CString& base, const CString& path);

    bool m_rename = false;
    bool m_hideExtensions = false;
    CString m_originalName;
    // The old file as it was opened: it is removed only while its name still holds it.
    unsigned long long m_openedDevice = 0, m_openedInode = 0;
    std::optional<std::pair<unsigned long long, unsigned long long>> m_expected;
    CString m_refusal;

    CFile m_source;
    Platform::WipedText m_newHint;
    std::unique_ptr<Keys> m_old;
    std::unique_ptr<Keys> m_oldLegacy;
    std::unique_ptr<Keys> m_new;
};

}  // namespace Tresora::Security

#pragma once
// Restores the original file from its ".t2p" form under the name stored in the trailer (one
// safe file name inside the output folder). The plaintext is written to a staged file that no
// one else can reach; after an in-place decryption the encrypted file is removed.
#include "core/engine/CFileHeader.h"
#include "core/engine/FileCipher.h"

namespace Tresora::Security {

class FileDecryptor : public FileCipher {
public:
    // Keys are made for the first file and again whenever a file's settings differ.
    FileDecryptor(CFile* source, int modeValue, const CString& password);
    ~FileDecryptor() override = default;

    // path: the encrypted file; on success (0 or -14) it receives the decrypted file's path.
    // hint receives the stored hint (also for a wrong password). overwrite replaces an
    // existing file of the original name instead of choosing a numbered name.
    int ProcessFile(CString& path, CString& hint, bool overwrite,
                    const CString& destinationFolder) override;
    // Key check, body and name: 0, -5, -16, -26 or -29.
    int ProcessContents(CString& hint) override;

private:
    int PrepareOutput(const CString& path, const CString& destinationFolder);
    int MoveIntoPlace(const CString& finalPath, CString& placedPath, bool overwrite);
    // Hands the finished output to the durable batch under the name target: it is placed,
    // and an in-place source removed, with the rest of the batch.
    void HoldInBatch(const CString& sourcePath, const CString& folder, const CString& target,
                     const CString& finalPath);
    // Moves the finished output to finalPath (or a numbered name) now, into path, and removes
    // an in-place source; the result of ProcessFile.
    int PlaceAndRemoveSource(const CString& sourcePath, const CString& folder,
                             const CString& finalPath, bool overwrite, ModeGuard& readOnly,
                             CString& path);
    // Keys of the password's Windows-1252 form, for files made on Windows.
    bool TryLegacyPassword(const CFileHeader& header);
    // The name from the trailer as one file name; -16 or -28 when it cannot be one.
    int SafeOutputName(CString& name) const;

    std::unique_ptr<IBlockCipher> legacyCipher;
    Platform::WipedBytes legacyKey;
    CipherSettings legacySettings;
};

}  // namespace Tresora::Security

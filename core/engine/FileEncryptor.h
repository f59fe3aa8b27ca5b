#pragma once
// Encrypts one file into its ".t2p" form: the ciphertext, key check and trailer are written to
// a staged file that takes its final name only when it is complete and on the disk. The
// plaintext stays; the caller shreds it when the result counts as done.
#include "core/engine/FileCipher.h"

namespace Tresora::Security {

class FileEncryptor : public FileCipher {
public:
    // The key is derived once here for the whole batch; hideExtensions comes from the settings
    // record.
    FileEncryptor(CFile* source, bool obfuscateNames, const CString& password,
                  const CipherSettings& settings);
    ~FileEncryptor() override;

    // path: the plaintext; on success it receives the encrypted file's path. hint is stored.
    // overwrite is not used. Codes: 0, -3, -7, -9, -10, -11, -12, -13, -15, -17, -19, -20.
    int ProcessFile(CString& path, CString& hint, bool overwrite,
                    const CString& destinationFolder) override;
    // Body and trailer of the open source into the staged output: 0, -15 or -25.
    int ProcessContents(CString& hint) override;
    // Names the output "<name>.t2p" whatever the "HideExtensions" setting says.
    void KeepExtensions() { hideExtensions = false; }

    // Overrides the HideExtensions setting read at construction, for this engine only.
    void SetHideExtensions(bool hide) { hideExtensions = hide; }

private:
    CString ChooseOutputName(const CString& base, bool& replace);
    // Gives the staged output its final name, choosing another when the name was taken
    // meanwhile. 0 or an errno value.
    int PlaceOutput(const CString& base, CString& finalName, bool replace);

    bool hideExtensions = false;
};

}  // namespace Tresora::Security

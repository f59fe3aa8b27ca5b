#pragma once
// What the recovery dialog does with the records of sessions that never ended: "Fix" shreds
// the leftover plaintext, "Backup and Fix" saves a copy where the user chooses first,
// "Re-encrypt" puts it back into its encrypted file under that file's password. Fixed records
// then leave the records file, and their work folders are shredded.
#include <vector>

#include "app/operations/DocumentedFiles.h"
#include "platform/CString.h"

namespace Tresora::Operations {

class CrashRecovery {
public:
    explicit CrashRecovery(std::vector<DocumentedFile>& records) : m_records(records) {}

    std::vector<DocumentedFile>& Records() { return m_records; }

    // Shreds the plaintext of record index; true (and the record fixed) when it is gone. A
    // plaintext that is not a file of the record's work folder is left alone: false, with
    // message (when given) saying so.
    bool Fix(size_t index, CString* message = nullptr);

    enum class BackupResult { Fixed, NotFixed, SaveFailed };
    // The plaintext no longer exists: true with message set; the record is then fixed.
    bool IsGone(size_t index, CString& message) const;
    // Copies the plaintext to destination (never over an existing file), then shreds it.
    // SaveFailed with message "Unable to save to <destination>" when the copy fails.
    BackupResult Backup(size_t index, const CString& destination, CString& message);

    // Whether record index names its encrypted file, so it can be re-encrypted.
    bool CanReencrypt(size_t index) const { return !m_records[index].original.empty(); }
    // Checks password on the record's encrypted file, encrypts the plaintext with it and the
    // file's hint, and puts the result in place of the encrypted file as a session does.
    // False with message set when the password is wrong or anything fails.
    bool Reencrypt(size_t index, const CString& password, CString& message);

    // Shreds the work folders of the fixed records and removes their records.
    static void Apply(DocumentedFiles& file, const std::vector<DocumentedFile>& records);

private:
    std::vector<DocumentedFile>& m_records;
};

}  // namespace Tresora::Operations

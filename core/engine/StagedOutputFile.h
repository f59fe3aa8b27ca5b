#pragma once
// The output of the file engine. It is written where no one can see or reach it (an unnamed
// O_TMPFILE file, or a fresh random name made exclusively when the file system has no unnamed
// files), reaches the disk, and only then takes its final name: linked without ever replacing
// an existing file, or renamed over the one it replaces in a single step. A process that dies
// before that leaves no file under a final name; an unnamed file leaves nothing at all.
#include <memory>

#include "platform/CString.h"
#include "platform/File.h"
#include "platform/GuardedName.h"

namespace Tresora::Security {

class StagedOutputFile {
public:
    StagedOutputFile() = default;
    ~StagedOutputFile();
    StagedOutputFile(const StagedOutputFile&) = delete;
    StagedOutputFile& operator=(const StagedOutputFile&) = delete;

    // Creates the file in folder. A named stand-in is called "." + the start of nameHint +
    // "." + random hexadecimal + suffix. Throws CFileException.
    void Create(const CString& folder, const CString& nameHint, const CString& suffix);

    CFile& File() { return m_file; }
    bool IsOpen() const { return m_file.IsOpen(); }
    // The stand-in's name; empty for an unnamed file.
    const CString& TempPath() const { return m_tempPath; }

    // Data and metadata to the disk (once), then the final name. Without replace an existing
    // name is never touched and EEXIST comes back, so the caller can try another name; with
    // replace the file is renamed over finalPath in one step. Returns 0 or an errno value; on
    // failure the staged file stays for another try or Discard. On success the file is closed
    // and its folder synced. A check works as with Place.
    int Commit(const CString& finalPath, bool replace, const Platform::NameCheck& check = {});

    // For a batch that made the data durable itself (one sync for many files): the final
    // name as Commit gives it, without a sync of the file or of its folder; the caller syncs
    // each folder once. 0 or an errno value, as Commit. With replace and a check, the file
    // takes the place of the one at finalPath only while that is a file the check accepts
    // (Platform::ReplaceIfAccepted): ESTALE otherwise, with finalPath as it was.
    int Place(const CString& finalPath, bool replace, const Platform::NameCheck& check = {});

    // Moves the staged file into a new object that a batch keeps; this one is left empty.
    std::unique_ptr<StagedOutputFile> TakeOver();

    // Removes a file that was not committed; with wipe its contents are overwritten with
    // zeros first. Safe to call more than once.
    void Discard(bool wipe) noexcept;

    // True when name (a file name, no folder) has the shape of a named stand-in: "." + at
    // most 32 bytes + "." + 16 lower-case hexadecimal digits + ".tmp" or ".cdf", or "." + 16
    // digits + ".tmp". Such a file is never a user's file.
    static bool IsStagedName(const CString& name);
    // Removes a stand-in that a killed run left: a decrypted one (".cdf", plaintext) has its
    // contents overwritten with zeros first. A stand-in that a running program still holds
    // (each holds a lock on its own) is left alone. True when it is gone.
    static bool RemoveLeftover(const CString& path);

    // Test seam: false makes every later Create use a named stand-in. Not thread-safe.
    static void UseUnnamedFiles(bool use);

private:
    int Link(const CString& finalPath);
    int Replace(const CString& finalPath, const Platform::NameCheck& check);

    CString m_folder;
    CString m_tempPath;
    CFile m_file;
    bool m_unnamed = false;
    bool m_synced = false;
    bool m_done = true;
};

}  // namespace Tresora::Security

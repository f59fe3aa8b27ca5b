#pragma once
// Backups of the library: the folder-tree file and the library file of an account folder,
// zipped straight from there into one ".t2back" archive, and restored from one.
//
// An archive is written under a temporary name and takes its name only once complete and on
// the disk. A restore takes only the two bare file names (each at most 256 MiB, CRC checked),
// stages both beside the originals and reads them back before either original is replaced:
// anything else in the archive replaces nothing.
#include <functional>

#include "platform/CString.h"

class LibraryBackup {
public:
    LibraryBackup(CString accountFolder, CString destinationFolder, CString baseName);

    // Makes the archive; false after telling the user why (through the prompt).
    bool Backup();
    // The same without a message; the reason stays in ErrorText.
    bool BackupQuietly();
    const CString& ArchivePath() const { return m_archivePath; }
    const CString& ErrorText() const { return m_error; }

    // The backup at exit: into "backups" of the account folder (made when missing), then
    // the oldest "T2Library-*.t2back" archives removed until ten remain, and lastbackupdate
    // set when the backup succeeded.
    static bool AutoBackup(const CString& accountFolder);
    // Before a load drops missing entries from the library file: a backup named
    // "<MakeBackupName>-missing.t2back" in "backups". True and its path, or false.
    static bool BackupBeforePrune(const CString& accountFolder, CString& archivePath);
    // The summary's extra text naming that backup.
    static CString PruneBackupNote(const CString& archivePath);

    // "T2Library-" and the local time as "%Y-%m-%d-%H-%M-%S".
    static CString MakeBackupName();
    // Removes the oldest regular "T2Library-*.t2back" files of folder (by creation time,
    // else modification time) until at most keep remain. Returns how many were removed.
    static size_t PruneBackups(const CString& folder, size_t keep);

private:
    CString m_accountFolder;
    CString m_destination;
    CString m_baseName;
    CString m_archivePath;
    CString m_error;
};

// Restores the two library files of accountFolder from an archive. False, with the reason in
// *reason and the warning "Could not restore backup file" shown, when anything is wrong; then
// neither file was replaced.
bool RestoreLibraryBackup(const CString& archivePath, const CString& accountFolder,
                          CString* reason = nullptr);
// The same without the message.
bool RestoreLibraryBackupQuietly(const CString& archivePath, const CString& accountFolder,
                                 CString& reason);

// The system's text for an errno value; "" for 0.
CString FormatSystemError(int err);

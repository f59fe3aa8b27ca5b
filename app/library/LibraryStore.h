#pragma once
// The library file "Tresora2Professional.t2L" of an account folder: every library entry with
// the folder key it is filed under, in a little-endian archive stream without header.
//
//   Count (int32), then Count records: path, folder key, favourite (byte), encrypted (byte),
//   name, type name. Strings use the archive's length prefixes (see ArchiveReader.h).
//
// Records go out folder by folder in the library map's key order, each folder's entries in
// list order; Count is the number of records written. Sizes and attributes are not stored: a
// load takes them from the file system, and drops entries whose files are gone.
//
// A file that cannot be parsed whole is never overwritten: it is set aside as
// "<name>.damaged-<stamp>" and the whole records before the damage are loaded. A file that
// cannot be read at all (EACCES, EIO, ...) blocks every save until a later load succeeds, so
// the library on disk is not replaced by an empty one.
#include <sys/stat.h>

#include <cerrno>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/library/CSADirRead.h"
#include "platform/CString.h"

// File names inside the account folder.
inline constexpr char kLibraryFileName[] = "Tresora2Professional.t2L";
inline constexpr char kTreeFileName[] = "Tresora2Professional.t2f";

// One record of the library file.
struct LibraryRecord {
    CString path;
    CString folderKey;
    bool favourite = false;
    bool encrypted = false;
    CString name;
    CString typeName;
};

// What a load asks of the system: lstat and the local folders of the detected cloud providers
// (DropBox, GoogleDrive, OneDrive, in that order; the caller detects them).
class LibraryEnv {
public:
    virtual ~LibraryEnv() = default;
    // 0 and st filled, or errno. A load of a large library calls it from several threads at
    // once.
    virtual int Lstat(const char* path, struct stat& st) const;

    std::vector<CString> cloudFolders;
};

struct LibraryLoadResult {
    enum class Status {
        Absent,      // no library file yet (ENOENT): empty library, no message
        Loaded,      // read whole
        Damaged,     // cut short or malformed: set aside, whole records loaded
        Unreadable,  // could not be opened or read: nothing loaded, saving blocked
    };
    Status status = Status::Absent;
    int error = 0;                 // errno for Unreadable, or of a failed set-aside rename
    bool reportError = false;      // Unreadable: true only the first time for this store
    CString damagedPath;           // Damaged: where the file went ("" when the rename failed)
    size_t records = 0;            // whole records read
    size_t added = 0;              // entries added to the model
    size_t droppedInCloud = 0;     // missing inside a detected cloud folder: dropped silently
    std::vector<CString> missing;  // missing elsewhere, in file order: to report, then save
};

class LibraryStore {
public:
    enum class AddResult { Added, Missing, InCloudFolder };

    // Progress during a load: (record index, Count) at 0 and every 40 records.
    using Progress = std::function<void(size_t index, size_t count)>;

    LibraryStore() = default;

    // Clears the model, then reads the file at path into it (AddLibraryEntry per record):
    // BeginLoad, CheckFiles and EndLoad in one.
    LibraryLoadResult Load(const CString& path, CSADirRead& model, const LibraryEnv& env,
                           const Progress& progress = {});

    // A load in three steps, so that a large library's rows can show before its files are
    // looked at. BeginLoad clears the model and fills it with an entry for every record,
    // without a look at the disk (sizes 0); its result has the status, the damage and the
    // record count. CheckFiles looks at every record's file, on as many threads as pay; it
    // may run on any thread and reads only what BeginLoad kept of the records, so the model
    // may be read and changed meanwhile on the thread that owns it. EndLoad (on that thread)
    // drops every entry of a record whose file is gone (counted or listed in result), fills
    // in the others' sizes and attributes wherever their entries are now, and makes the
    // favourites.
    LibraryLoadResult BeginLoad(const CString& path, CSADirRead& model,
                                const Progress& progress = {});
    void CheckFiles(const LibraryEnv& env);
    void EndLoad(CSADirRead& model, const LibraryEnv& env, LibraryLoadResult& result);
    // Loads with the real file system and no cloud folders.
    LibraryLoadResult Load(const CString& path, CSADirRead& model);

    // Writes the whole model through an AtomicFileWriter (0600, fsync'd, renamed into place).
    // 0 on success, else errno; ECANCELED while saving is blocked. On failure the file at path
    // is unchanged.
    int Save(const CString& path, CSADirRead& model);

    // False after an unreadable load or a damaged file that could not be set aside; true again
    // after a load that succeeds.
    bool SaveAllowed() const { return m_saveAllowed; }

    // The bytes Save writes.
    static std::vector<uint8_t> Serialize(CSADirRead& model);

    // Adds the record's entry under its folder key when its file exists (size and attributes
    // from lstat, entry.folderKey set to the key). An empty, relative or NUL-holding path is
    // missing without a look at the disk. A missing path inside a cloud folder (the folder
    // followed by '/' is a prefix) is InCloudFolder.
    static AddResult AddLibraryEntry(CSADirRead& model, const LibraryRecord& record,
                                     const LibraryEnv& env);

    // The text telling the user that a damaged library was set aside.
    static CString DamagedMessage(const LibraryLoadResult& result);

private:
    // One record of a load and the size the check found of its file, in file order. The path
    // is the one its entries share, so that they are known wherever they have gone since.
    struct FileState {
        SharedText path;
        uint64_t size = 0;
    };
    // The rest of what is known of each record: the attribute bits the check found, and these.
    enum : uint8_t {
        kFound = 0x80,
        kNotUtf8 = 0x40,  // the path came as 8-bit bytes that are not UTF-8
    };
    // Records filed one after the other into one folder by BeginLoad: the first of them, and
    // its place in the folder's list.
    struct Run {
        size_t first = 0;
        uint32_t position = 0;
    };

    bool m_saveAllowed = true;
    bool m_unreadableReported = false;
    std::vector<FileState> m_pending;
    std::vector<uint8_t> m_flags;  // by index in m_pending
    std::vector<Run> m_runs;
    // The paths the check read in Windows-1252 (by index in m_pending, ascending).
    std::vector<std::pair<size_t, SharedText>> m_readAgain;
};

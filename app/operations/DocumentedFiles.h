#pragma once
// The edit-session records file "documented.xml" in the private runtime folder: one "process"
// element per running session, shared by every session of the main program and the launcher.
// A record that outlives its session names leftover plaintext; recovery offers it.
//
// Every change is one read-modify-write under an exclusive lock on "documented.xml.lock":
// the file is read afresh, changed and written back through an AtomicFileWriter, so sessions
// of several processes lose none of each other's records.
#include <functional>
#include <vector>

#include "platform/CString.h"

namespace Tresora::Operations {

// One record as read back.
struct DocumentedFile {
    CString parent;     // the plaintext in the work folder
    CString child;      // the same path
    CString directory;  // the session's work folder
    CString date;       // local date of the start, "Monday, December 07, 2020"
    CString original;   // the encrypted file the session edits; empty in older records
    bool fixed = false; // set by the recovery dialog
};

class DocumentedFiles {
public:
    static constexpr const char* kFileName = "documented.xml";

    // The records file in folder (the private runtime folder when empty).
    explicit DocumentedFiles(CString folder = {});

    const CString& Path() const { return m_path; }
    const CString& Folder() const { return m_folder; }

    // True when the file exists and parses.
    bool Load() const;

    // Appends a record for this object's session (creating the file when missing) and makes
    // it the current one. False with error set when the file cannot be written.
    bool AddRecord(const CString& parent, const CString& child, const CString& directory,
                   const CString& original, CString* error = nullptr);
    // Sets the parent and child path of the current record (the plaintext got another name).
    bool UpdateCurrentPath(const CString& path, CString* error = nullptr);
    // Removes the current record, found by its folder; nothing when this object added none.
    bool RemoveRecord(CString* error = nullptr);
    // Removes the records of these work folders.
    bool RemoveRecords(const std::vector<CString>& directories, CString* error = nullptr);

    // Whether a record's session may still be alive: its work folder is locked, or another
    // process uses something in it. Replaceable for tests.
    using LiveProbe = std::function<bool(const DocumentedFile&)>;
    void SetLiveProbe(LiveProbe probe) { m_liveProbe = std::move(probe); }

    // The records of sessions that never ended, oldest first. Records whose session may be
    // alive are skipped and kept; records whose work folder is gone are removed from the file.
    // Records whose folder is not a work folder of the runtime folder are skipped and kept.
    std::vector<DocumentedFile> ReadRecords();
    const std::vector<DocumentedFile>& Records() const { return m_records; }
    std::vector<DocumentedFile>& Records() { return m_records; }

    // The name a file that does not parse is moved to before a new one is written.
    static CString AsideName(const CString& path);
    // The date text of a record: "%A, %B %d, %Y" in the C locale.
    static CString DateText(time_t when);

private:
    CString m_folder;
    CString m_path;
    CString m_currentDirectory;
    LiveProbe m_liveProbe;
    std::vector<DocumentedFile> m_records;
};

}  // namespace Tresora::Operations

#pragma once
// The encrypted files the library view started for editing, with the local time each was
// opened, kept until their editing session lets go of them. The view owns the list; the
// open-files window shows it and prunes it once a second.
#include <functional>
#include <vector>

#include "platform/CString.h"

struct OpenFileRecord {
    CString path;
    CString opened;  // "%m/%d/%Y %H:%M:%S", local time
};

class OpenFileList {
public:
    // Whether the file at path is still held; false drops its record.
    using LockProbe = std::function<bool(const CString& path)>;

    // The probe defaults to IsFileLockedForEditing (a missing or unreadable file counts as
    // held: its session may be rewriting it).
    explicit OpenFileList(LockProbe probe = {});

    void Add(OpenFileRecord record) { m_records.push_back(std::move(record)); }
    // Drops every record whose file is no longer held (by the list's probe, or by isLocked),
    // keeping the order of the others. True when none was dropped.
    bool RemoveClosed();
    bool RemoveClosed(const LockProbe& isLocked);
    const std::vector<OpenFileRecord>& Records() const { return m_records; }

private:
    LockProbe m_probe;
    std::vector<OpenFileRecord> m_records;
};

// The text under the open-files list.
CString OpenFilesCountText(size_t count);

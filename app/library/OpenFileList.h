#pragma once
// The files the library view started for editing, with the local time each was opened.
#include <functional>
#include <vector>

#include "platform/CString.h"

struct OpenFileRecord {
    CString path;
    CString opened;  // "%m/%d/%Y %H:%M:%S", local time
};

class OpenFileList {
public:
    void Add(OpenFileRecord record) { m_records.push_back(std::move(record)); }
    // Keeps the records whose files are still locked for editing (by isLocked).
    void RemoveClosed(const std::function<bool(const CString&)>& isLocked);
    const std::vector<OpenFileRecord>& Records() const { return m_records; }

private:
    std::vector<OpenFileRecord> m_records;
};

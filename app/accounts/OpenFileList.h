#pragma once
// The encrypted files opened for editing from the library, kept until their editing session
// lets go of them.
#include <functional>
#include <string>
#include <vector>

#include "platform/CString.h"

namespace Tresora::Accounts {

struct OpenFileRecord {
    CString path;
    std::string openedAt;  // local time, "%m/%d/%Y %X"
};

class OpenFileList {
public:
    using LockProbe = std::function<bool(const CString& path)>;

    // The probe defaults to IsFileLockedForEditing.
    explicit OpenFileList(LockProbe probe = {});

    void Add(const OpenFileRecord& record) { m_records.push_back(record); }
    // Drops every record whose file is no longer held, keeping the order of the others. True
    // when none was dropped.
    bool RemoveClosed();
    const std::vector<OpenFileRecord>& Records() const { return m_records; }

private:
    LockProbe m_probe;
    std::vector<OpenFileRecord> m_records;
};

// The text under the open-files list.
CString OpenFilesCountText(size_t count);

}  // namespace Tresora::Accounts

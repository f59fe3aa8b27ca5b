#pragma once
// The running processes with their parents, read from /proc, and an inotify watch on one
// folder. Both for following an editing program from the outside.
#include <sys/types.h>

#include <vector>

#include "platform/CString.h"
#include "platform/UniqueFd.h"

namespace Tresora::Platform {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    bool zombie = false;
};

// Every process /proc shows (of any user).
std::vector<ProcessEntry> ReadProcessTable();

// Whether one of the arguments of pid's command line (as it shows it now) holds text; false
// when there is none to read (a process that ended, a kernel thread).
bool CommandLineHolds(pid_t pid, const CString& text);

// Watches the entries of one folder (not below it). Its descriptor is close-on-exec and
// never blocks.
class FolderWatch {
public:
    FolderWatch() = default;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False with errno when inotify refuses.
    bool Start(const CString& folder);
    // Reads what happened since the last call: opened = the entry named name was opened;
    // activity = anything happened to any entry (listing the folder is not counted).
    void Drain(const CString& name, bool& opened, bool& activity);
    // Readable when something happened (-1 before Start): for a wait on events.
    int Descriptor() const { return m_fd.Get(); }

private:
    UniqueFd m_fd;
};

}  // namespace Tresora::Platform

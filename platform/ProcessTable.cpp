/*
 * Takes a snapshot of the running processes, searches a process's arguments, and collects inotify
 * events for the entries of a folder. The three work independently of one another; only
 * FolderWatch keeps state, its inotify descriptor. Start has to succeed before Drain can report
 * anything, and a caller may wait on Descriptor() between calls to Drain.
 */
#include "platform/ProcessTable.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace Tresora::Platform {

std::vector<ProcessEntry> ReadProcessTable() {
    std::vector<ProcessEntry> out;
    const UniqueDir proc(::opendir("/proc"));
    if (!proc) return out;
    while (dirent* e = ::readdir(proc.get())) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        // A process may end between the listing and this read; it is then left out.
        if (!std::getline(stat, line)) continue;
        // "pid (comm) S ppid ...": comm may hold spaces and parentheses.
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        // Reading resumes after the last parenthesis: "42 (a) b) S 7" leaves " S 7", so state is S
        // and parent is 7.
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long parent = 0;
        if (!(rest >> state >> parent)) continue;
        // X, a dead process, is reported as a zombie too.
        out.push_back({pid_t(pid), pid_t(parent), state == 'Z' || state == 'X'});
    }
    return out;
}

bool CommandLineHolds(pid_t pid, const CString& text) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    // A file that cannot be opened leaves line empty, and as text must not be empty the search
    // below then fails.
    const std::string line{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The arguments are separated by NUL bytes, which text never holds: a match lies within one.
    return !text.empty() && text.find('\0') == CString::npos && line.find(text) != std::string::npos;
}

bool FolderWatch::Start(const CString& folder) {
    // The descriptor is made once, so a Start repeated after a refused folder uses it again.
    // IN_NONBLOCK is what lets Drain end: it reads until nothing is left.
    if (!m_fd) m_fd.Reset(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!m_fd) return false;
    return ::inotify_add_watch(m_fd.Get(), folder.c_str(),
                               IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB) >= 0;
}

void FolderWatch::Drain(const CString& name, bool& opened, bool& activity) {
    opened = activity = false;
    if (!m_fd) return;
    // The buffer is read as inotify_event records, so it needs their alignment, and room for at
    // least one event with the longest file name.
    alignas(inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = ::read(m_fd.Get(), buf, sizeof buf);
        // An empty queue shows as a failed read (EAGAIN), which is the usual way out.
        if (n <= 0) return;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            // Events of the folder itself (len 0) are its listing, by this process too.
            if (ev->len > 0) {
                activity = true;
                if ((ev->mask & IN_OPEN) && name == ev->name) opened = true;
            }
            // len counts the name with its padding NULs, so the step lands on the next record: a
            // 16-byte header and a len of 16 advance p by 32.
            p += sizeof(inotify_event) + ev->len;
        }
    }
}

}  // namespace Tresora::Platform

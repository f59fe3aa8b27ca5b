/*
 * Appends entries to the log file, opening and closing it for each one. WriteLine has Resolve work
 * out the path once, then opens, checks, writes and closes. The first failure goes to Fail, which
 * sets m_failed, and later lines return before the file is opened.
 */
#include "cltool/CommandLog.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/File.h"
#include "platform/UniqueFd.h"
#include "platform/XdgFolders.h"

namespace {
std::unique_ptr<CommandLog>& Instance() {
    static std::unique_ptr<CommandLog> instance;
    return instance;
}
}  // namespace

CommandLog& CommandLog::GetInstance() {
    auto& p = Instance();
    if (!p) p.reset(new CommandLog());
    return *p;
}

// References from GetInstance dangle after this; the next GetInstance makes a new log with both
// flags cleared.
void CommandLog::DestroyInstance() { Instance().reset(); }

bool CommandLog::Resolve() {
    if (m_resolved) return !m_path.empty();
    // Set before the attempt, so a failed one is not repeated; an empty m_path then marks the
    // failure.
    m_resolved = true;
    try {
        m_path = Tresora::Platform::StateFolder() + "/Tresora.log";
    } catch (const CFileException& e) {
        Fail(Tresora::Platform::XdgStateHome() + "/tresora2pro/Tresora.log",
             e.m_lOsError ? e.m_lOsError : EACCES);
        return false;
    }
    return true;
}

CString CommandLog::GetPath() {
    Resolve();
    return m_path;
}

void CommandLog::Fail(const CString& what, int error) {
    if (m_failed) return;
    m_failed = true;
    fflush(stdout);
    fprintf(stderr, "Cannot write the log file %s: %s\n", what.c_str(), strerror(error));
}

void CommandLog::WriteLine(const CString& text) {
    m_pendingLine = text + "\n";
    if (m_failed || !Resolve()) return;
    // Never through a link, never a FIFO or device that happens to carry the name.
    Tresora::Platform::UniqueFd fd(::open(
        m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    // A symbolic link as the last path component ends here with ELOOP, and a FIFO without a reader
    // with ENXIO instead of blocking.
    if (!fd) return Fail(m_path, errno);
    struct stat st;
    int err = 0;
    // The checks use the open descriptor, so they concern the very file written to. Mode 0644 has
    // 044 in common with 077 and is cut to 0600.
    if (::fstat(fd.Get(), &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) err = EPERM;
    else if ((st.st_mode & 077) != 0 && ::fchmod(fd.Get(), 0600) != 0) err = errno;
    // One write per entry, so that runs at the same time interleave whole lines.
    const char* p = m_pendingLine.data();
    size_t left = m_pendingLine.size();
    while (err == 0 && left > 0) {
        ssize_t n = ::write(fd.Get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
        } else {
            p += n;
            left -= size_t(n);
        }
    }
    if (!fd.Close() && err == 0) err = errno;
    if (err) Fail(m_path, err);
}

CString CommandLog::FormatTimestamp() {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char buf[64];
    snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d  :  ", t.tm_mday, t.tm_mon + 1,
             t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

#pragma once
// Helpers of the shredding tests: a recording file-system layer, an error collector, a
// recording progress item and files of known contents.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/shred/CSecureDelete.h"
#include "core/progress/ProgressItem.h"
#include "tests/support/TempDir.h"

namespace ShredTest {

// Every error the shredders report while it lives.
class CapturedErrors {
public:
    CapturedErrors() {
        m_previous = CSecureDelete::SetErrorSink([this](const CString& m) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back(m);
        });
    }
    ~CapturedErrors() { CSecureDelete::SetErrorSink(m_previous); }
    std::vector<std::string> Messages() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    size_t Count() const { return Messages().size(); }
    bool AnyMentions(const std::string& text) const {
        auto m = Messages();
        return std::any_of(m.begin(), m.end(),
                           [&](const std::string& s) { return s.find(text) != std::string::npos; });
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    CSecureDelete::ErrorSink m_previous;
};

struct WriteCall {
    int64_t offset;
    size_t size;
    bool operator==(const WriteCall&) const = default;
};

// Passes every call on to the real layer and records it. Hooks may break or watch a call.
class RecordingIo : public CSecureDelete::Io {
public:
    ssize_t WriteAt(int fd, const void* data, size_t size, int64_t offset) override {
        writes.push_back({offset, size});
        events.push_back("write " + std::to_string(offset) + " " + std::to_string(size));
        if (onWrite) {
            ssize_t r = onWrite(fd, data, size, offset);
            if (r != kPassOn) return r;
        }
        return CSecureDelete::Io::WriteAt(fd, data, size, offset);
    }
    int RenameNoReplace(int dirFd, const char* from, const char* to) override {
        renames.push_back({from, to});
        events.push_back(std::string("rename ") + Shown(from) + " " + Shown(to));
        if (beforeRename) beforeRename(from, to);
        int r = CSecureDelete::Io::RenameNoReplace(dirFd, from, to);
        if (afterRename) afterRename(from, to);
        return r;
    }
    int Unlink(int dirFd, const char* name) override {
        unlinks.push_back(name);
        events.push_back(std::string("unlink ") + Shown(name));
        if (onUnlink) {
            int r = onUnlink(name);
            if (r != 0) return r;
        }
        return CSecureDelete::Io::Unlink(dirFd, name);
    }

    int SyncData(int fd) override {
        events.push_back("sync");
        return CSecureDelete::Io::SyncData(fd);
    }
    int SyncFolder(int dirFd) override {
        events.push_back("sync folder");
        return CSecureDelete::Io::SyncFolder(dirFd);
    }

    // Lets the first n writes through and fails every later one with err.
    void FailWritesAfter(size_t n, int err) {
        onWrite = [this, n, err](int, const void*, size_t, int64_t) -> ssize_t {
            if (writes.size() <= n) return kPassOn;
            errno = err;
            return -1;
        };
    }

    // A stand-in's random name as "<stand-in>" in events.
    static std::string Shown(const char* name) {
        return CSecureDelete::IsStandInName(name) ? "<stand-in>" : name;
    }

    static constexpr ssize_t kPassOn = -1000;
    std::vector<WriteCall> writes;
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> unlinks;
    // Every call in order: "write <offset> <size>", "sync", "rename <from> <to>",
    // "unlink <name>", "sync folder".
    std::vector<std::string> events;
    // Returns kPassOn to let the real write happen.
    std::function<ssize_t(int, const void*, size_t, int64_t)> onWrite;
    std::function<void(const char*, const char*)> beforeRename;
    std::function<void(const char*, const char*)> afterRename;
    // Returns 0 to let the real unlink happen, else the result to report (errno set by it).
    std::function<int(const char*)> onUnlink;
};

// Every call a shredder makes on a progress item, in order.
class RecordingProgress : public Tresora::UI::ProgressItem {
public:
    void StepIt() override { calls.push_back("StepIt"); ++pos; }
    void Show(int show) override { calls.push_back("Show " + std::to_string(show)); }
    void SetPos(int p) override { calls.push_back("SetPos " + std::to_string(p)); pos = p; }
    void SetRange(int lo, int hi) override {
        calls.push_back("SetRange " + std::to_string(lo) + " " + std::to_string(hi));
    }
    void SetStep(int s) override { calls.push_back("SetStep " + std::to_string(s)); }
    void SetLabelText(CString t) override { calls.push_back("SetLabelText " + t); }
    std::vector<std::string> calls;
    int pos = 0;
};

// A file of size bytes, none of them zero.
inline void MakeFile(const std::string& path, size_t size, char fill = 'x') {
    TestSupport::WriteFile(path, std::string(size, fill));
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline bool AllZero(const std::string& data) {
    return std::all_of(data.begin(), data.end(), [](char c) { return c == 0; });
}

inline mode_t ModeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The user that RunAsUnprivileged's child runs as (this user when not root).
inline uid_t UnprivilegedUid() {
    if (geteuid() != 0) return geteuid();
    struct passwd* pw = getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}
inline gid_t UnprivilegedGid() {
    if (geteuid() != 0) return getegid();
    struct passwd* pw = getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}

// A temporary folder that the unprivileged child owns and can reach.
class UnprivilegedDir {
public:
    UnprivilegedDir() {
        chmod(m_dir.path().c_str(), 0755);
        if (chown(m_dir.path().c_str(), UnprivilegedUid(), UnprivilegedGid()) != 0) {
        }
    }
    const std::string& path() const { return m_dir.path(); }
    std::string operator/(const std::string& name) const { return m_dir / name; }

private:
    TestSupport::TempDir m_dir;
};

// A shredder of one pass whose file-system calls are recorded, and a folder to work in.
class WatchedShredder : public testing::Test {
protected:
    WatchedShredder() {
        shredder.passes = 1;
        shredder.SetIo(&io);
    }
    TestSupport::TempDir dir;
    RecordingIo io;
    CSecureDelete shredder;
};

}  // namespace ShredTest

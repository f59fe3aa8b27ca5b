// A file is shredded only while no other program has it open: another program that had the
// plaintext open before the shred, or opens it under its stand-in name during the overwrite,
// keeps what it writes, with the file under the name it had.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/shred/ShredTestSupport.h"

using namespace ShredTest;
using TestSupport::ReadFile;
using TestSupport::TempDir;

namespace {

// Another program: python3 that opens a file for appending and writes to it when told, one
// line of its standard input at a time, and answers each on its standard output.
const char kOpener[] = R"(
import os, sys
fd = -1
while True:
    line = sys.stdin.readline()
    if not line:
        break
    cmd, _, arg = line.rstrip("\n").partition(" ")
    if cmd == "open":
        fd = os.open(arg, os.O_WRONLY | os.O_APPEND)
        print("opened", flush=True)
    elif cmd == "write":
        os.write(fd, arg.encode())
        os.close(fd)
        print("written", flush=True)
)";

class Opener {
public:
    Opener() {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execlp("python3", "python3", "-c", kOpener, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Opener() {
        if (m_in >= 0) close(m_in);
        if (m_out >= 0) close(m_out);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    void Send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(m_in, text.data(), text.size()), ssize_t(text.size()));
    }
    // The child's next answer; empty when it ended without one.
    std::string Receive() {
        std::string line;
        char c;
        while (read(m_out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    bool Running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

// Whether this folder's file system grants leases at all (tmpfs and ext4 do, NFS does not).
bool LeasesWork(const std::string& folder) {
    const std::string probe = folder + "/lease probe";
    TestSupport::WriteFile(probe, "x");
    const int fd = open(probe.c_str(), O_WRONLY | O_CLOEXEC);
    const bool works = fd >= 0 && fcntl(fd, F_SETSIG, SIGURG) == 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    if (fd >= 0) close(fd);
    unlink(probe.c_str());
    return works;
}

// One pass over every target through io while a reader started by io's hooks opens one of
// them; every target must be gone.
void ShredAllWithOneReader(RecordingIo& io, const std::vector<CSecureDelete::Target>& targets, std::thread& reader) {
    CSecureDelete shredder;
    shredder.passes = 1;
    shredder.SetIo(&io);
    const std::vector<CSecureDelete::Outcome> outcomes = shredder.DeleteFilesSecurely(targets);
    ASSERT_TRUE(reader.joinable()) << "the reader was started";
    reader.join();
    for (const auto& o : outcomes) EXPECT_TRUE(o.IsGone()) << o.reason;
}

std::string StandInIn(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (CSecureDelete::IsStandInName(entry.path().filename().string())) return entry.path().string();
    return {};
}

}  // namespace

TEST(WriteLease, AFileOpenInAnotherProgramKeepsItsNameBytesAndLaterWrites) {
    enum When { OpenBeforeTheShred, OpenedDuringTheOverwrite };
    const struct {
        const char* what;
        When when;
        bool batch;  // DeleteFilesSecurely, else DeleteFileSecurely
        const char* reason;
    } cases[] = {
        {"open before, one file", OpenBeforeTheShred, false, "open in another program"},
        {"open before, a list", OpenBeforeTheShred, true, "open in another program"},
        {"opened during the overwrite, one file", OpenedDuringTheOverwrite, false, "opened the file while"},
        {"opened during the overwrite, a list", OpenedDuringTheOverwrite, true, "opened the file while"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (!LeasesWork(dir.path())) GTEST_SKIP() << "the temporary folder's file system grants no leases";
        const std::string path = dir / "report.txt";
        // Two pieces, so that an open during the first piece is seen before the second.
        const std::string original(CSecureDelete::kPieceSize + 100, 'r');
        TestSupport::WriteFile(path, original);
        Opener other;
        ASSERT_TRUE(other.Running()) << "python3 could not be started";

        RecordingIo io;
        bool told = false;
        if (c.when == OpenBeforeTheShred) {
            other.Send("open " + path);
            ASSERT_EQ(other.Receive(), "opened");
        } else {
            io.onWrite = [&](int fd, const void*, size_t, int64_t) -> ssize_t {
                if (told) return RecordingIo::kPassOn;
                told = true;
                other.Send("open " + StandInIn(dir.path()));
                // The other program's open waits for the lease; it is seen once the lease is
                // being broken.
                while (fcntl(fd, F_GETLEASE) == F_WRLCK && other.Running()) sched_yield();
                return RecordingIo::kPassOn;
            };
        }
        CapturedErrors errors;
        CSecureDelete shredder;
        shredder.passes = 1;
        shredder.SetIo(&io);
        std::string reason;
        if (c.batch) {
            const std::vector<CSecureDelete::Outcome> outcomes = shredder.DeleteFilesSecurely({{path, std::nullopt}});
            ASSERT_EQ(outcomes.size(), 1u);
            reason = outcomes[0].reason;
        } else {
            EXPECT_FALSE(shredder.DeleteFileSecurely(path));
            ASSERT_EQ(errors.Count(), 1u);
            reason = errors.Messages()[0];
        }
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(StandInIn(dir.path()), "") << "no stand-in is left";
        ASSERT_TRUE(Exists(path)) << "the file is back under its name";
        if (c.when == OpenBeforeTheShred) {
            EXPECT_EQ(ReadFile(path), original) << "nothing was overwritten";
        } else {
            ASSERT_EQ(other.Receive(), "opened");
            EXPECT_TRUE(told);
        }
        const std::string before = ReadFile(path);
        other.Send("write saved");
        ASSERT_EQ(other.Receive(), "written");
        EXPECT_EQ(ReadFile(path), before + "saved") << "the other program's write is in the file";
    }
}

TEST(WriteLease, AReaderWaitingAtADeletionGoesOnOnceItsFileIsGone) {
    // A reader that opens a stand-in while the files of its folder are being deleted waits
    // through that file's deletion and is let on afterwards (let on before, it would open the
    // next stand-in and wait there, the deletions and the reader taking turns file by file).
    // It reads zeros.
    TempDir dir;
    if (!LeasesWork(dir.path())) GTEST_SKIP() << "the temporary folder's file system grants no leases";
    std::vector<CSecureDelete::Target> targets;
    for (const char* name : {"a", "b", "c"}) {
        TestSupport::WriteFile(dir / name, std::string(9000, 'p'));
        targets.push_back({dir / name, std::nullopt});
    }
    RecordingIo io;
    std::set<int> written;  // the shredder's descriptors
    io.onWrite = [&](int fd, const void*, size_t, int64_t) {
        written.insert(fd);
        return RecordingIo::kPassOn;
    };
    std::string held;  // the stand-in the reader waits to open
    int heldFd = -1;   // the shredder's descriptor of it
    std::thread reader;
    std::string seen;
    int leaseAtDeletion = -1;  // F_GETLEASE of the held file at its deletion
    io.onUnlink = [&](const char* name) {
        if (reader.joinable()) {
            if (dir / name == held) leaseAtDeletion = fcntl(heldFd, F_GETLEASE);
            return 0;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string other = entry.path().filename().string();
            if (CSecureDelete::IsStandInName(other) && other != name) held = entry.path().string();
        }
        struct stat st;
        EXPECT_EQ(stat(held.c_str(), &st), 0);
        for (int fd : written) {
            struct stat mine;
            if (fstat(fd, &mine) == 0 && mine.st_ino == st.st_ino) heldFd = fd;
        }
        EXPECT_GE(heldFd, 0) << "the shredder's descriptor of " << held;
        reader = std::thread([&] {
            const int fd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return;
            char buf[9000];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) seen.assign(buf, size_t(n));
            close(fd);
        });
        // The reader's open waits on the lease; it is seen once the lease is being broken.
        while (fcntl(heldFd, F_GETLEASE) == F_WRLCK) sched_yield();
        return 0;
    };
    ShredAllWithOneReader(io, targets, reader);
    EXPECT_EQ(io.unlinks.size(), 3u);
    EXPECT_EQ(leaseAtDeletion, F_RDLCK) << "the reader was let on before its file's deletion";
    EXPECT_EQ(seen, std::string(9000, '\0')) << "the reader read the zeros";
    EXPECT_EQ(StandInIn(dir.path()), "");
}

TEST(WriteLease, AReaderOfAFolderIsLetThroughWhileALargeFileThereIsWritten) {
    // A file manager opens every stand-in of the folder; one waiting on a small file must not
    // wait for the whole pass over a large file listed before it: on a slow disk that pass can
    // outlast the time the system lets a lease stand, and the small file would be lost to the
    // shred. Each piece of the large file takes a millisecond here, as on a slow disk.
    TempDir dir;
    if (!LeasesWork(dir.path())) GTEST_SKIP() << "the temporary folder's file system grants no leases";
    const std::string large = dir / "large", small = dir / "small";
    TestSupport::WriteFile(large, std::string(24 * CSecureDelete::kPieceSize, 'L'));
    TestSupport::WriteFile(small, std::string(9000, 's'));
    struct stat smallSt;
    ASSERT_EQ(stat(small.c_str(), &smallSt), 0);
    std::vector<CSecureDelete::Target> targets{{large, std::nullopt}, {small, std::nullopt}};

    RecordingIo io;
    int smallFd = -1;  // the shredder's descriptor of the small file
    std::thread reader;
    int lastPieceLease = -1;  // the small file's lease as the large file's last piece is written
    io.onWrite = [&](int, const void*, size_t size, int64_t offset) -> ssize_t {
        if (size < CSecureDelete::kPieceSize / 2) return RecordingIo::kPassOn;  // not the large one's pieces
        if (!reader.joinable()) {
            for (int fd = 3; fd < 1024 && smallFd < 0; ++fd) {
                struct stat st;
                if (fstat(fd, &st) == 0 && st.st_ino == smallSt.st_ino && st.st_dev == smallSt.st_dev &&
                    fcntl(fd, F_GETLEASE) == F_WRLCK)
                    smallFd = fd;
            }
            EXPECT_GE(smallFd, 0) << "the small file is leased before the passes";
            std::string standIn;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                struct stat st;
                if (stat(entry.path().c_str(), &st) == 0 && st.st_ino == smallSt.st_ino) standIn = entry.path();
            }
            reader = std::thread([standIn] {
                const int fd = open(standIn.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) close(fd);
            });
            // The reader's open waits on the lease; it is seen once the lease is being broken.
            while (smallFd >= 0 && fcntl(smallFd, F_GETLEASE) == F_WRLCK) sched_yield();
            return RecordingIo::kPassOn;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (offset + int64_t(size) >= int64_t(24 * CSecureDelete::kPieceSize) - 1)
            lastPieceLease = fcntl(smallFd, F_GETLEASE);
        return RecordingIo::kPassOn;
    };
    ShredAllWithOneReader(io, targets, reader);
    EXPECT_NE(lastPieceLease, F_RDLCK) << "the reader still waited when the large file's pass ended";
    EXPECT_EQ(StandInIn(dir.path()), "");
}

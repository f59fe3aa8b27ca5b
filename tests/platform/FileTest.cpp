/*
 * Exercises the file wrapper, the atomic writer and the lock and descriptor helpers against real
 * files, each test in a temporary directory of its own. The atomic write tests share one scheme:
 * put known text under the final name, write through a temporary beside it, then check both the
 * text and the directory listing, so a leftover temporary fails a test as surely as wrong
 * contents. Two tests fork, because a lowered file size limit and a SIGKILL have to hit a process
 * other than the test runner. Block scopes matter throughout: leaving one closes a file, drops a
 * lock or discards an uncommitted write before the next check.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "tests/support/TempDir.h"

using Tresora::Platform::AtomicFileWriter;
using Tresora::Platform::HoldLockFile;
using Tresora::Platform::UniqueFd;

TEST(File, CausesComeFromErrno) {
    struct Case { int err; CFileException::Cause cause; };
    const Case cases[] = {
        {EACCES, CFileException::accessDenied}, {EPERM, CFileException::accessDenied},
        {EROFS, CFileException::accessDenied},  {ENOSPC, CFileException::diskFull},
        {EDQUOT, CFileException::diskFull},     {ENOENT, CFileException::fileNotFound},
        {ENAMETOOLONG, CFileException::pathTooLong}, {EIO, CFileException::other},
    };
    // The errno value is printed on failure, since the cause alone would not tell which row of a
    // shared cause broke.
    for (const Case& c : cases) EXPECT_EQ(CFileException::CauseFromErrno(c.err), c.cause) << c.err;
}

TEST(File, ShareModesAreHonouredBetweenOpenFiles) {
    TestSupport::TempDir dir;
    std::string path = dir / "f";
    TestSupport::WriteFile(path, "data");
    {
        // The reader stays open to the end of this block, so the opens below compete with it.
        // Leaving the block closes it, without which the exclusive open in the next block would be
        // refused.
        CFile reader(path, CFile::modeRead | CFile::shareDenyWrite);
        CFile second;
        EXPECT_TRUE(second.Open(path, CFile::modeRead | CFile::shareDenyWrite)) << "readers share";
        // Starts as none, so the sharingViolation checked below can only have been filled in by
        // the failed Open.
        CFileException e(CFileException::none, 0, "");
        CFile writer;
        EXPECT_FALSE(writer.Open(path, CFile::modeReadWrite | CFile::shareExclusive, &e));
        EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    }
    {
        CFile owner(path, CFile::modeReadWrite | CFile::shareExclusive);
        CFileException e(CFileException::none, 0, "");
        CFile other;
        EXPECT_FALSE(other.Open(path, CFile::modeRead | CFile::shareDenyWrite, &e));
        EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
        // A truncating open that loses the lock race must not have emptied the file.
        EXPECT_FALSE(other.Open(path, CFile::modeWrite | CFile::modeCreate | CFile::shareExclusive, &e));
    }
    // Read after the owner has closed: the refused modeCreate open must have left all four bytes
    // in place.
    EXPECT_EQ(TestSupport::ReadFile(path), "data");
}

TEST(File, NoFollowRefusesSymbolicLinks) {
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "target", "x");
    std::filesystem::create_symlink(dir / "target", dir / "link");
    CFile f;
    EXPECT_FALSE(f.Open(dir / "link", CFile::modeRead | CFile::noFollow));
    // The same flags open the target itself, which shows that the refusal above came from the link
    // and not from the flags.
    EXPECT_TRUE(f.Open(dir / "target", CFile::modeRead | CFile::noFollow));
}

TEST(AtomicFile, CommitReplacesAndDiscardLeavesNothing) {
    TestSupport::TempDir dir;
    std::string path = dir / "out";
    TestSupport::WriteFile(path, "old");
    {
        // This writer goes out of scope without Commit, and that is the discard being tested.
        AtomicFileWriter w(path);
        w.File().Write("new!", 4);
        EXPECT_EQ(TestSupport::ReadFile(path), "old") << "the final name is untouched before Commit";
    }
    EXPECT_EQ(TestSupport::ReadFile(path), "old");
    // A default-made iterator marks the end, so this counts directory entries: one means that just
    // "out" is there and the temporary is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    {
        AtomicFileWriter w(path, 0640);
        w.File().Write("new!", 4);
        w.Commit();
    }
    EXPECT_EQ(TestSupport::ReadFile(path), "new!");
    struct stat st;
    stat(path.c_str(), &st);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions to
    // compare with the mode given to the writer.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFile, NoReplaceKeepsAnExistingFile) {
    TestSupport::TempDir dir;
    std::string path = dir / "out";
    TestSupport::WriteFile(path, "mine");
    AtomicFileWriter w(path);
    w.File().Write("theirs", 6);
    try {
        w.Commit(AtomicFileWriter::Mode::NoReplace);
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "commit over an existing name must fail";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_lOsError, EEXIST);
    }
    EXPECT_EQ(TestSupport::ReadFile(path), "mine");
    // The writer is still in scope here, so the failed Commit itself must have removed the
    // temporary, not the destructor.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFile, AWriteBeyondTheSizeLimitThrowsDiskFullAndKeepsTheOriginal) {
    TestSupport::TempDir dir;
    std::string path = dir / "out";
    TestSupport::WriteFile(path, "keep");
    // The limit is set in a child because it would otherwise bind the rest of the test run; an
    // unprivileged process cannot raise a hard limit again.
    pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ kills the process. Ignored, it lets the write past the limit fail
        // with an error that the writer can turn into an exception.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &rl);
        try {
            AtomicFileWriter w(path);
            // 4096 bytes against a limit of 1024, so the file cannot be completed.
            std::string big(4096, 'z');
            w.File().Write(big.data(), big.size());
            w.Commit();
            _exit(1);
        } catch (const CFileException& e) {
            // Exit status 0 means diskFull, 2 another cause, and 1 above a commit that wrongly
            // succeeded. Unwinding has destroyed w by now, so its temporary is discarded even
            // though _exit runs no destructors.
            _exit(e.m_cause == CFileException::diskFull ? 0 : 2);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TestSupport::ReadFile(path), "keep");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The temporaries of this file's atomic writes that a killed writer left go at the next write
// of the file; one a live writer holds, another file's, a link, a folder and names of another
// shape stay.
TEST(AtomicFile, TheNextWriteSweepsWhatAKilledWriterLeft) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir, elsewhere;
    const std::string path = dir / "data.bin";
    TestSupport::WriteFile(path, "old");
    // A writer killed before its commit.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AtomicFileWriter w(path);
        w.File().Write("new", 3);
        // SIGKILL cannot be handled and runs no destructor, so the temporary stays in the
        // directory.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> killed;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename() != "data.bin") killed.push_back(e.path().filename());
    // Exactly one leftover must exist first; otherwise its absence at the end would prove nothing.
    ASSERT_EQ(killed.size(), 1u);

    enum Kind { Stale, Link, Folder };
    // Each entry misses the swept form, a dot, the file's name, a dot, twelve hexadecimal digits
    // and ".tmp", in one respect, or fits it but is not a regular file.
    const struct {
        std::string name;
        Kind kind;
    } kept[] = {
        {".other.txt.0123456789ab.tmp", Stale},   // another file's
        {".data.bin.0123456789abc.tmp", Stale},   // thirteen digits
        {".data.bin.0123456789ag.tmp", Stale},    // not hexadecimal
        {".data.bin.0123456789ab.bak", Stale},
        {".data.bin.00000000000a.tmp", Link},     // a link to a file elsewhere
        {".data.bin.00000000000b.tmp", Folder},
    };
    TestSupport::WriteFile(elsewhere / "target", "not ours to remove");
    for (const auto& k : kept) {
        if (k.kind == Stale) TestSupport::WriteFile(dir / k.name, "x");
        if (k.kind == Link) fs::create_symlink(elsewhere / "target", dir / k.name);
        if (k.kind == Folder) fs::create_directory(dir / k.name);
    }
    std::vector<std::string> others;
    // Giving a file to another user takes root; otherwise others stays empty and this case drops
    // out of the expected names.
    if (geteuid() == 0) {
        // Another user's file of that shape.
        others.push_back(".data.bin.00000000000c.tmp");
        TestSupport::WriteFile(dir / others[0], "theirs");
        ASSERT_EQ(chown((dir / others[0]).c_str(), 65534, 65534), 0);
    }
    // Twelve hexadecimal digits after the right name: this one fits the form in full, so it is
    // left out of expected and has to be gone.
    const std::string stale = ".data.bin.0123456789ab.tmp";
    TestSupport::WriteFile(dir / stale, "left by an older run");

    // A writer of the same file still at work: its temporary is in use.
    AtomicFileWriter live(path);
    const std::string liveName = fs::path(live.TempPath()).filename();
    // Both writers have started on this path before the listing is taken, so the test fixes what
    // remains, not which of them removed it.
    Tresora::Platform::WriteFileAtomically(path, "newer", 5);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"data.bin", liveName};
    for (const auto& k : kept) expected.push_back(k.name);
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    // Equality works both ways: an unswept leftover makes names too long, a wrongly removed entry
    // too short.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(TestSupport::ReadFile(path), "newer");
    EXPECT_EQ(TestSupport::ReadFile(elsewhere / "target"), "not ours to remove");
    // The live writer must still be able to commit after the other write, and the later commit
    // wins.
    live.File().Write("latest", 6);
    live.Commit();
    EXPECT_EQ(TestSupport::ReadFile(path), "latest");
}

TEST(File, StreamedWritesKeepEveryByteWhateverTheirSize) {
    TestSupport::TempDir dir;
    const size_t piece = CFile::kStreamPiece;
    // The sizes cover nothing, a single byte, both sides of the piece boundary and a run of
    // several megabytes with an odd tail.
    for (size_t size : {size_t(0), size_t(1), piece - 1, piece, piece + 1, size_t(5 * 1048576 + 3)}) {
        std::string data(size, '\0');
        // Neighbouring bytes differ and the start depends on the size: the largest size begins 3,
        // 134, 9. A byte lost or moved by one place therefore shows.
        for (size_t i = 0; i < size; ++i) data[i] = char(i * 131 + size);
        const std::string path = dir / ("f" + std::to_string(size));
        CFile f(path, CFile::modeReadWrite | CFile::modeCreate);
        f.SetWriteBehind(true);
        // Four bytes go first, so the large write starts at offset 4 and not on a piece boundary.
        f.Write("head", 4);
        f.Write(data.data(), data.size());
        // Asked before Close, so the position has to count every byte accepted so far; for size 0
        // that is 4.
        EXPECT_EQ(f.GetPosition(), int64_t(size + 4)) << size;
        f.Close();
        EXPECT_EQ(TestSupport::ReadFile(path), "head" + data) << size;
    }
}

TEST(File, CloseConcurrentlyClosesEveryDescriptor) {
    TestSupport::TempDir dir;
    for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(300)}) {
        std::vector<int> fds;
        for (size_t i = 0; i < count; ++i) {
            const std::string path = dir / ("f" + std::to_string(i));
            int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "data", 4), 4);
            ::unlink(path.c_str());
            fds.push_back(fd);
        }
        // The call empties the vector it is given, so the numbers are kept here for the check
        // below.
        const std::vector<int> copy = fds;
        Tresora::Platform::CloseConcurrently(fds);
        EXPECT_TRUE(fds.empty());
        // F_GETFD fails on a closed descriptor. Nothing may open a file between the call and this
        // loop, since a freed number would be reused and look unclosed.
        for (int fd : copy) EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << count << " files, fd " << fd;
    }
}

TEST(File, LockFileIsHeldByOneHolderAtATime) {
    TestSupport::TempDir dir;
    const std::string path = dir / "run.lock";
    // Another holder's attempt, on a description of its own, without waiting.
    const auto othersCanLock = [&path] {
        // flock belongs to the open file description, so a second open competes even within one
        // process. The handle closes on return, which releases a lock the attempt did get.
        const UniqueFd other(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        return other && ::flock(other.Get(), LOCK_EX | LOCK_NB) == 0;
    };
    {
        const UniqueFd lock = HoldLockFile(path);
        ASSERT_TRUE(lock) << "the lock file is made when missing";
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(othersCanLock());
    }
    EXPECT_TRUE(othersCanLock()) << "the lock goes with the descriptor";

    // The link points at a lock file that exists and is free, so neither a missing target nor a
    // holder can explain the refusal.
    std::filesystem::create_symlink(path, dir / "link.lock");
    EXPECT_FALSE(HoldLockFile(dir / "link.lock"));
    // errno comes from the call just above; another library call placed between them could
    // overwrite it.
    EXPECT_EQ(errno, ELOOP) << "a link in the lock file's place is refused";
}

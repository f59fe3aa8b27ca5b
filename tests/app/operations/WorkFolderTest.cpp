// Work folders, the session mutex, recursive shredding and the scan for processes using a
// folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "app/operations/EditWorkFolder.h"
#include "platform/ProcessHolders.h"
#include "tests/support/TempDir.h"

using Tresora::Operations::EditWorkFolder;
using Tresora::Operations::SessionMutex;
using Tresora::Operations::ShredFolderTree;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Runs fn in a forked child and returns its exit code.
template <class Fn>
int InChild(Fn fn) {
    pid_t pid = ::fork();
    // _exit skips destructors and exit handlers, so the child does not delete the parent's
    // temporary folders or finish the test run a second time. A failed expectation inside the
    // child would not reach the parent; fn has to report through its return value.
    if (pid == 0) ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, so a crash cannot pass for the expected 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(EditWorkFolderTest, PrivateLockedFolderInRuntimeFolder) {
    EditWorkFolder folder;
    CString error;
    ASSERT_TRUE(folder.Create(error)) << error;
    std::string leaf = fs::path(folder.Path()).filename();
    // New names use upper-case digits, though IsWorkFolderName accepts lower case as well.
    EXPECT_TRUE(std::regex_match(leaf, std::regex("T2P[0-9A-F]{8}"))) << leaf;
    EXPECT_TRUE(EditWorkFolder::IsWorkFolderName(folder.Path()));
    struct stat st {};
    // lstat does not follow links, so a link to a folder would fail the check below.
    ASSERT_EQ(::lstat(folder.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask keeps the set-id and sticky bits too, so the mode has to be exactly 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    std::string path = folder.Path();
    EXPECT_TRUE(EditWorkFolder::IsLocked(path));
    EXPECT_EQ(InChild([&] { return EditWorkFolder::IsLocked(path) ? 0 : 1; }), 0);
    // The lock is on the folder's own descriptor, which no started program inherits.
    EXPECT_EQ(InChild([&] {
        // The shell lists its own descriptors and exits with 1 if one points to the folder. If
        // execl itself fails, its -1 becomes exit status 255, which fails the test too.
        return ::execl("/bin/sh", "sh", "-c", ("ls -l /proc/$$/fd | grep -q " + path + " && exit 1; exit 0").c_str(),
                       (char*)nullptr);
    }), 0);

    WriteFile(path + "/doc.txt", "plain");
    EXPECT_TRUE(folder.Shred());
    EXPECT_FALSE(fs::exists(path));
    // A folder that is gone counts as not locked.
    EXPECT_FALSE(EditWorkFolder::IsLocked(path));
}

TEST(EditWorkFolderTest, FailureTellsItsCause) {
    TempDir root;
    // A regular file cannot hold a folder whatever the user's rights, so Create fails even when
    // the tests run as root.
    WriteFile(root / "file", "");
    EditWorkFolder folder;
    CString error;
    EXPECT_FALSE(folder.Create(error, root / "file"));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(folder.IsCreated());
}

TEST(EditWorkFolderTest, NamesOfWorkFolders) {
    struct Case { const char* path; bool ok; };
    // A name needs T2P and exactly eight hex digits of either case, with or without a parent path.
    // Seven or nine digits, a G, another prefix or a trailing slash are refused.
    for (Case c : {Case{"/r/T2P0123ABCD", true}, Case{"T2Pdeadbeef", true}, Case{"/r/T2P0123ABC", false},
                   Case{"/r/T2P0123ABCDE", false}, Case{"/r/X2P0123ABCD", false},
                   Case{"/r/T2P0123ABCG", false}, Case{"/r/T2P0123ABCD/", false}})
        EXPECT_EQ(EditWorkFolder::IsWorkFolderName(c.path), c.ok) << c.path;
}

TEST(EditWorkFolderTest, ShredTreeRemovesNestedFilesAndNeverFollowsLinks) {
    TempDir root;
    std::string outside = root / "outside";
    fs::create_directory(outside);
    WriteFile(outside + "/keep.txt", "keep");
    std::string tree = root / "T2P00000001";
    fs::create_directories(tree + "/a/b");
    WriteFile(tree + "/doc.txt", "secret");
    // A hidden file two levels down, like an editor's swap file, has to go as well.
    WriteFile(tree + "/a/b/.doc.txt.swp", "secret swap");
    fs::create_symlink(outside, tree + "/a/folderLink");
    fs::create_symlink(outside + "/keep.txt", tree + "/fileLink");
    ::mkfifo((tree + "/fifo").c_str(), 0600);
    // Opening a fifo for writing blocks while nobody reads it, so the call coming back at all
    // shows that it is not overwritten like a regular file.
    EXPECT_TRUE(ShredFolderTree(tree));
    // symlink_status looks at the path itself, so even a dangling link left in its place would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "keep");
    // A link in place of the folder is not followed.
    fs::create_symlink(outside, root / "T2P00000002");
    EXPECT_FALSE(ShredFolderTree(root / "T2P00000002"));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "keep");
    // A missing folder is a success, as nothing is left to shred, while the link above is a
    // failure.
    EXPECT_TRUE(ShredFolderTree(root / "missing"));
}

TEST(SessionMutexTest, HeldForTheLifeOfTheProcess) {
    TempDir root;
    const char* name = "{776C228D-5A62-4b58-93C1-540DEB25CC84}";
    // The child goes first: had its lock outlived it, the parent's Acquire below would give
    // AlreadyExists instead of Created.
    EXPECT_EQ(InChild([&] {
        return SessionMutex::Acquire(name, root.path()) == SessionMutex::Result::Created ? 0 : 1;
    }), 0);  // the child's lock ended with it
    ASSERT_EQ(SessionMutex::Acquire(name, root.path()), SessionMutex::Result::Created);
    // A second request is refused even within the process that holds the lock, and the forked
    // child below gets the same answer.
    EXPECT_EQ(SessionMutex::Acquire(name, root.path()), SessionMutex::Result::AlreadyExists);
    EXPECT_EQ(InChild([&] {
        return SessionMutex::Acquire(name, root.path()) == SessionMutex::Result::AlreadyExists ? 0 : 1;
    }), 0);
    // Another name in the same folder has a lock of its own.
    EXPECT_EQ(SessionMutex::Acquire("{DE53F0A2-F01C-44c4-958C-9B785FF8659B}", root.path()),
              SessionMutex::Result::Created);
    EXPECT_TRUE(fs::exists(root / "{776C228D-5A62-4b58-93C1-540DEB25CC84}.lock"));
}

TEST(ProcessHoldersTest, SeesDescriptorsCurrentFolderAndMappings) {
    TempDir root;
    std::string folder = root / "T2P00000001";
    fs::create_directories(folder + "/sub");
    WriteFile(folder + "/sub/doc.txt", "x");
    WriteFile(root / "T2P000000010", "not below");  // a name that only starts alike
    enum Use { Descriptor, CurrentFolder, Mapping, Sibling };
    for (Use use : {Descriptor, CurrentFolder, Mapping, Sibling}) {
        // The pipes keep both sides in step: the child writes "r" once its use of the folder is
        // set up, then blocks reading until the parent has scanned and sends "q".
        int toChild[2], fromChild[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(fromChild), 0);
        pid_t child = ::fork();
        if (child == 0) {
            int fd = -1;
            if (use == Descriptor) fd = ::open((folder + "/sub/doc.txt").c_str(), O_RDONLY);
            if (use == CurrentFolder) (void)!::chdir((folder + "/sub").c_str());
            // The descriptor is closed after mapping, so the mapping alone ties the child to the
            // file.
            if (use == Mapping) {
                fd = ::open((folder + "/sub/doc.txt").c_str(), O_RDONLY);
                if (!::mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0)) ::_exit(2);
                ::close(fd);
            }
            if (use == Sibling) fd = ::open((root / "T2P000000010").c_str(), O_RDONLY);
            char c;
            (void)!::write(fromChild[1], "r", 1);
            (void)!::read(toChild[0], &c, 1);
            ::_exit(0);
        }
        char c;
        // Scanning before this byte arrives could miss a child that has not opened anything yet.
        ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
        auto users = Tresora::Platform::ProcessesUsing(folder, ::getpid());
        bool seen = std::find(users.begin(), users.end(), child) != users.end();
        // The sibling's path begins with the folder's whole path, T2P00000001 against
        // T2P000000010, so comparing bare prefixes would wrongly report it.
        EXPECT_EQ(seen, use != Sibling) << use;
        EXPECT_EQ(Tresora::Platform::FolderInUseByOthers(folder), use != Sibling) << use;
        (void)!::write(toChild[1], "q", 1);
        ::waitpid(child, nullptr, 0);
        // Each round opens four descriptors in the parent, closed here so that later children do
        // not inherit them.
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
    }
    // Every child has been waited for by now, so no use may remain.
    EXPECT_FALSE(Tresora::Platform::FolderInUseByOthers(folder));
}

/*
 * Checks where the private runtime folder is placed and which existing folders are refused. The
 * tests point XDG_RUNTIME_DIR at a temporary folder, prepare the entry inside it and then call
 * PrivateRuntimeFolder, which either returns a path or throws CFileException. These variables
 * belong to the whole process, so they are put back after use.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/File.h"
#include "platform/RuntimeFolder.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Platform;

namespace {
// Points XDG_RUNTIME_DIR somewhere else for one test.
class RuntimeDirOverride {
public:
    explicit RuntimeDirOverride(const std::string& dir) : m_old(getenv("XDG_RUNTIME_DIR")) {
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early.
    ~RuntimeDirOverride() { setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1); }

private:
    // A copy, because setenv may invalidate the text getenv pointed to.
    std::string m_old;
};
}  // namespace

TEST(RuntimeFolder, IsCreatedPrivateInsideTheRuntimeDir) {
    TestSupport::TempDir dir;
    RuntimeDirOverride o(dir.path());
    std::string f = PrivateRuntimeFolder();
    EXPECT_EQ(f, dir / "Tresora2Pro");
    struct stat st;
    ASSERT_EQ(lstat(f.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask takes in the set-id and sticky bits too, so 0700 must match exactly.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(PrivateRuntimeFolder(), f) << "a second call accepts the folder it made";
}

TEST(RuntimeFolder, RefusesASymbolicLink) {
    TestSupport::TempDir dir;
    TestSupport::TempDir elsewhere;
    // The target itself is private, which leaves the link as the reason for refusal.
    chmod(elsewhere.path().c_str(), 0700);
    std::filesystem::create_directory_symlink(elsewhere.path(), dir / "Tresora2Pro");
    RuntimeDirOverride o(dir.path());
    EXPECT_THROW(PrivateRuntimeFolder(), CFileException);
}

TEST(RuntimeFolder, RefusesAFolderOpenToOthers) {
    TestSupport::TempDir dir;
    mkdir((dir / "Tresora2Pro").c_str(), 0777);
    // mkdir's mode is reduced by the umask; chmod sets the full 0777.
    chmod((dir / "Tresora2Pro").c_str(), 0777);
    RuntimeDirOverride o(dir.path());
    EXPECT_THROW(PrivateRuntimeFolder(), CFileException);
}

TEST(RuntimeFolder, RefusesAFolderOwnedByAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
    TestSupport::TempDir dir;
    std::string f = dir / "Tresora2Pro";
    // Mode 0700 is acceptable, so the foreign owner alone must cause the refusal.
    mkdir(f.c_str(), 0700);
    ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
    RuntimeDirOverride o(dir.path());
    EXPECT_THROW(PrivateRuntimeFolder(), CFileException);
}

TEST(RuntimeFolder, FallsBackToTheTemporaryFolderWithoutARuntimeDir) {
    TestSupport::TempDir tmp;
    std::string oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    {
        // "missing" is not created, so the runtime folder is unusable and TMPDIR is used, with the
        // user id in the name, such as Tresora2Pro-1000 for user 1000.
        RuntimeDirOverride o(tmp / "missing");
        EXPECT_EQ(PrivateRuntimeFolder(), tmp / ("Tresora2Pro-" + std::to_string(geteuid())));
    }
    if (oldTmp.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", oldTmp.c_str(), 1);
}

// Tresora::ShredUtils: one file with the caller's shredder, and a list in process.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/core/shred/ShredTestSupport.h"
#include "core/shred/ShredUtils.h"

using namespace ShredTest;
using Tresora::ShredUtils::ShredFile;
using Tresora::ShredUtils::ShredFiles;
using TestSupport::ReadFile;
using TestSupport::TempDir;

namespace {
// Needs a suite name of its own: gtest rejects a suite that mixes TEST_F with TEST, and ShredFile
// is used with TEST below.
class ShredFileWithIo : public WatchedShredder {};
}  // namespace

TEST_F(ShredFileWithIo, ShredsWithTheCallersShredder) {
    std::string path = dir / "plain.doc";
    MakeFile(path, 1000);
    // Replaces the fixture's one pass. Two writes a pass make the 4 expected below, so a shredder
    // made inside ShredFile would show as another count.
    shredder.passes = 2;
    EXPECT_TRUE(ShredFile(&shredder, path));
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(io.writes.size(), 4u) << "last byte and one piece, two passes each";
}

TEST_F(ShredFileWithIo, EmptyFileIsDeletedPlainly) {
    std::string path = dir / "empty";
    MakeFile(path, 0);
    EXPECT_TRUE(ShredFile(&shredder, path));
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(io.renames.empty() && io.writes.empty()) << "the shredder is not used";
}

TEST(ShredFile, ReportsWhatItCouldNotDo) {
    TempDir dir;
    CapturedErrors errors;
    CSecureDelete shredder;
    EXPECT_FALSE(ShredFile(&shredder, dir / "missing"));
    EXPECT_FALSE(ShredFile(&shredder, dir.path() + "/"));
    EXPECT_EQ(errors.Count(), 2u);
    // The slash binds tighter than the plus, so the text sought ends in the full path of the
    // missing file.
    EXPECT_TRUE(errors.AnyMentions("An error occured while processing file: " + dir / "missing"));
}

TEST(ShredFile, UnreadableNonEmptyFileIsAFailureNotAPlainDelete) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
    // The unprivileged user may delete the file (the folder is open to all) but can neither
    // read nor write it: deleting it would leave its contents on the disk.
    TempDir dir;
    // Deleting needs write and search rights on the folder, not on the file. Without them the
    // folder would stop the delete and the test would prove nothing about the file.
    chmod(dir.path().c_str(), 0777);
    // The lambda must convert to a plain function pointer and so cannot capture; the path travels
    // through the void pointer instead.
    struct Arg { std::string path; } arg{dir / "secret.txt"};
    MakeFile(arg.path, 9000);
    chmod(arg.path.c_str(), 0600);
    int rc = TestSupport::RunAsUnprivileged(
        [](void* p) -> int {
            const std::string& path = static_cast<Arg*>(p)->path;
            CapturedErrors errors;
            CSecureDelete shredder;
            // Each step has its own exit code, so rc names the step that went wrong in the child.
            if (shredder.DeleteFileSecurely(path)) return 10;
            if (ShredFile(&shredder, path)) return 11;
            if (ShredFiles({path})) return 12;
            // One error for each of the three refused calls.
            if (errors.Count() != 3) return 13;
            return errors.AnyMentions(strerror(EACCES)) ? 0 : 14;
        },
        &arg);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReadFile(arg.path), std::string(9000, 'x'));
}

TEST(ShredFiles, CountsWhatIsGone) {
    TempDir dir;
    CapturedErrors errors;
    EXPECT_TRUE(ShredFiles({})) << "an empty list";

    MakeFile(dir / "empty", 0);
    MakeFile(dir / "full", 300000);
    // Missing files count as gone here, whereas ShredFile fails on one. The single error expected
    // at the end covers both lists, so this one must report nothing.
    EXPECT_TRUE(ShredFiles({dir / "missing", dir / "empty", dir / "full", dir / "nofolder/x"}));
    EXPECT_FALSE(Exists(dir / "empty"));
    EXPECT_FALSE(Exists(dir / "full"));

    MakeFile(dir / "a", 10);
    mkdir((dir / "folder").c_str(), 0700);
    EXPECT_FALSE(ShredFiles({dir / "a", dir / "folder"})) << "a folder is not dealt with";
    EXPECT_FALSE(Exists(dir / "a")) << "the list goes on after a failure";
    EXPECT_EQ(errors.Count(), 1u);
}

// Where a program finds the rest of its suite: beside itself in a build folder, in the folders
// of its prefix once installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/SuiteFolders.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Platform;

namespace {

TEST(SuiteFolders, InstalledPrefixOrBuildFolder) {
    TestSupport::TempDir dir;
    // A prefix whose name a shell or a desktop entry would have to quote.
    const std::string prefix = dir / "my prefix 50%";
    const std::string helpers = prefix + "/" + kInstalledFolders.helpers;
    std::filesystem::create_directories(helpers);
    std::filesystem::create_directories(prefix + "/" + kInstalledFolders.programs);
    const std::string bare = dir / "copied";  // a program folder without a suite around it

    const SuiteFolders installed{true, prefix + "/" + kInstalledFolders.programs, helpers,
                                 prefix + "/" + kInstalledFolders.libraries,
                                 prefix + "/" + kInstalledFolders.documents};
    const SuiteFolders besideBuild{false, "/w/build/bin", "/w/build/bin", "/w/build/bin",
                                   "/w/build/bin"};
    const SuiteFolders besideBare{false, bare, bare, bare, bare};
    const SuiteFolders none{};
    const struct {
        std::string program;
        const SuiteFolders& expected;
    } cases[] = {
        {installed.programs + "/Tresora2Pro", installed},
        {helpers + "/T2Cleaner", installed},
        {"/w/build/bin/Tresora2Pro", besideBuild},
        {bare + "/Tresora2CL", besideBare},
        {"Tresora2Pro", none},
        {"", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const SuiteFolders got = SuiteFoldersOf(c.program);
        EXPECT_EQ(got.installed, c.expected.installed);
        EXPECT_EQ(got.programs, c.expected.programs);
        EXPECT_EQ(got.helpers, c.expected.helpers);
        EXPECT_EQ(got.libraries, c.expected.libraries);
        EXPECT_EQ(got.documents, c.expected.documents);
    }
}

TEST(SuiteFolders, ATestProgramIsInItsBuildFolder) {
    const CString self = OwnProgramFile();
    EXPECT_EQ(self, std::filesystem::read_symlink("/proc/self/exe").string());
    const SuiteFolders own = OwnSuiteFolders();
    EXPECT_FALSE(own.installed);
    EXPECT_EQ(own.helpers, std::filesystem::path(self).parent_path().string());
}

}  // namespace

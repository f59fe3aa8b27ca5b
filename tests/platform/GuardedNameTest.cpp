// Replacing and removing a name only while it holds the file meant, with another program's
// save landing at each point around the step: before it (the name holds the save when the step
// comes) and during the look at what came out (a second save). Nothing a save put under the
// name is ever lost or left under a hidden name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/GuardedName.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

// A save as an editor makes it: a new file renamed over the name.
void Save(const std::string& path, const std::string& data) {
    WriteFile(path + ".saving", data);
    fs::rename(path + ".saving", path);
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// Every name in the folder with its contents.
std::set<std::string> Contents(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.insert(e.path().filename().string() + "=" + ReadFile(e.path()));
    return out;
}

enum class When { None, Before, DuringTheLook };

TEST(GuardedName, RemovesOnlyTheFileMeant) {
    const struct {
        When save;
        int expected;
        std::set<std::string> left;
    } cases[] = {
        {When::None, 0, {}},
        {When::Before, ESTALE, {"f.t2p=newer"}},
        {When::DuringTheLook, 0, {"f.t2p=newer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.save));
        TestSupport::TempDir dir;
        const std::string path = dir / "f.t2p";
        WriteFile(path, "listed");
        const struct stat listed = StatOf(path);
        if (c.save == When::Before) Save(path, "newer");
        const Tresora::Platform::NameCheck isListed = Tresora::Platform::IsFile(listed.st_dev, listed.st_ino);
        const int result = Tresora::Platform::RemoveIfAccepted(path, [&](const struct stat& found) {
            if (c.save == When::DuringTheLook) Save(path, "newer");
            return isListed(found);
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(Contents(dir.path()), c.left);
    }
}

TEST(GuardedName, ReplacesOnlyTheFileMeant) {
    const struct {
        When save;
        int expected;
        std::set<std::string> left;  // besides the new file, when it is still there
    } cases[] = {
        {When::None, 0, {"f.t2p=re-keyed"}},
        {When::Before, ESTALE, {"f.t2p=newer", ".new=re-keyed"}},
        // The second save takes the name while the first is looked at: both saves stay, the
        // newest under the name, the other beside it.
        {When::DuringTheLook, ESTALE, {"f.t2p=second", "f.t2p~1=newer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.save));
        TestSupport::TempDir dir;
        const std::string path = dir / "f.t2p";
        const std::string fresh = dir / ".new";
        WriteFile(path, "listed");
        WriteFile(fresh, "re-keyed");
        const struct stat listed = StatOf(path);
        if (c.save != When::None) Save(path, "newer");
        const Tresora::Platform::NameCheck isListed = Tresora::Platform::IsFile(listed.st_dev, listed.st_ino);
        bool saved = false;
        const int result = Tresora::Platform::ReplaceIfAccepted(fresh, path, [&](const struct stat& found) {
            if (c.save == When::DuringTheLook && !saved) {
                saved = true;
                Save(path, "second");
            }
            return isListed(found);
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(Contents(dir.path()), c.left);
    }
}

}  // namespace

// The file manager calls as fake dbus-send and xdg-open programs on PATH see them, and the
// file URIs they get.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Prompt.h"
#include "app/library/Desktop.h"
#include "core/util/FileUri.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Tresora::UI;
using Tresora::Platform::ScriptedPrompt;
using Tresora::Platform::ScopedPrompt;

// Fake dbus-send and xdg-open that write their arguments, one a line, to a log each.
class FakeFileManager : public ::testing::Test {
protected:
    // Puts both fakes in a bin folder of the test's own. Each script writes its arguments to a
    // .tmp file and then renames it to .log, so a reader that finds the log finds it complete. A
    // later run replaces the log, which therefore holds the last call only.
    FakeFileManager() {
        std::filesystem::create_directories(bin);
        for (const char* name : {"dbus-send", "xdg-open"}) {
            CString path = bin + "/" + name;
            std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                                << dir / name << ".tmp\nmv " << dir / name << ".tmp "
                                << dir / name << ".log\nexit ${FAKE_DBUS_RC:-0}\n";
            ::chmod(path.c_str(), 0755);
        }
        const char* old = getenv("PATH");
        oldPath = old ? old : "";
        // The fakes' folder comes first, so they are found before real programs of the same name.
        // The old path stays behind it because the scripts themselves need mv.
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    }
    ~FakeFileManager() override {
        setenv("PATH", oldPath.c_str(), 1);
        // Otherwise a failure code set in one test would make the fakes fail in the next.
        unsetenv("FAKE_DBUS_RC");
    }
    // The arguments a fake got; for the detached xdg-open, waits until its log is written.
    std::vector<CString> Args(const char* name, bool wait = false) {
        CString log = dir / (CString(name) + ".log");
        // Polls every 5 ms, at most 2000 times, so about ten seconds. If the log never comes, the
        // result is an empty list and the caller's comparison fails.
        for (int i = 0; wait && i < 2000 && !std::filesystem::exists(log); ++i) usleep(5000);
        std::ifstream in(log);
        std::vector<CString> out;
        for (CString line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    TestSupport::TempDir dir;
    CString bin = dir / "bin";
    CString oldPath;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    // Built from prompt, so it has to be declared after it.
    ScopedPrompt scoped{prompt};
    XdgDesktop desktop;
};

TEST_F(FakeFileManager, ShowInFolderAndPropertiesGoToTheSessionBus) {
    // The names carry a comma, a space, accented letters and a #, which a URI has to escape.
    CString folder = dir / "a, b";
    std::filesystem::create_directories(folder);
    CString file = folder + "/r\xC3\xA9sum\xC3\xA9 #1.t2p";
    std::ofstream(file) << "x";

    ShowSelectedFileLocation(desktop, file);
    const CString uri = FileUri(file);
    // dbus-send splits an array argument at commas, so a bare comma in the URI would turn one file
    // into two items.
    EXPECT_EQ(uri.find(','), CString::npos);
    // Read without waiting: the dbus-send call has to be finished when the command returns.
    EXPECT_EQ(Args("dbus-send"),
              (std::vector<CString>{"--session", "--print-reply", "--reply-timeout=2000",
                                    "--dest=org.freedesktop.FileManager1",
                                    "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1.ShowItems",
                                    "array:string:" + uri, "string:"}));
    ShowSelectedFileProperties(desktop, file);
    auto props = Args("dbus-send");
    // Five leading arguments, then the method at index 5, the URI array at 6 and the last string
    // at 7.
    ASSERT_EQ(props.size(), 8u);
    EXPECT_EQ(props[5], "org.freedesktop.FileManager1.ShowItemProperties");
    EXPECT_EQ(props[6], "array:string:" + uri);
    EXPECT_TRUE(prompt->Requests().empty());

    // No file manager on the bus: properties are reported; the folder opens with xdg-open.
    setenv("FAKE_DBUS_RC", "1", 1);
    ShowSelectedFileProperties(desktop, file);
    ASSERT_EQ(prompt->Requests().size(), 1u);
    EXPECT_NE(prompt->Requests()[0].text.find("could not be shown"), CString::npos);
    ShowSelectedFileLocation(desktop, file);
    // The fallback gets the URI of the containing folder, not of the file. FAKE_DBUS_RC is still
    // set, so the fake xdg-open ends with 1 as well, yet no second prompt is expected.
    EXPECT_EQ(Args("xdg-open", true), std::vector<CString>{FileUri(folder)});
    EXPECT_EQ(prompt->Requests().size(), 1u);
    // No selection: nothing at all.
    ShowSelectedFileProperties(desktop, "");
    EXPECT_EQ(prompt->Requests().size(), 1u);
}

TEST_F(FakeFileManager, OpenLocationOpensOnlyAnExistingFolder) {
    // A runnable script that leaves the file "ran" behind, so that executing it instead of
    // refusing it would show.
    CString script = dir / "run.sh";
    std::ofstream(script) << "#!/bin/sh\ntouch " << dir / "ran" << "\n";
    ::chmod(script.c_str(), 0755);
    CString folder = dir / "Cloud folder";
    std::filesystem::create_directories(folder);
    // A web address, an existing file that is no folder, a path that does not exist and a relative
    // path. Each has to give one prompt.
    const std::vector<CString> refused = {"https://example.com/x", script, dir / "missing",
                                          "relative/dir"};
    for (const auto& target : refused) OpenCloudLocation(desktop, target);
    EXPECT_EQ(prompt->Requests().size(), refused.size());
    OpenCloudLocation(desktop, folder);
    // The one start is the folder's (the refused ones started nothing before it).
    EXPECT_EQ(Args("xdg-open", true), std::vector<CString>{"file://" + dir / "Cloud%20folder"});
    EXPECT_EQ(prompt->Requests().size(), refused.size());
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

}  // namespace

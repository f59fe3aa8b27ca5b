// The per-user desktop entry, MIME package and icons, checked with the desktop's own tools
// in the test's private XDG folders.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "platform/Process.h"
#include "platform/XdgFolders.h"
#include "app/shell/DesktopIntegration.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Shell;
using Tresora::Platform::RunProcess;

namespace {

bool HaveTool(const char* name) {
    CString out;
    return RunProcess({"sh", "-c", std::string("command -v ") + name}, out) == 0;
}

// A path is escaped twice, once for the quoted argument and once for the string value of the
// desktop file. So "$" becomes \$ and then \\$ in the file, and one backslash becomes two and then
// four. A path with "%" is started through sh, which receives it as $0 with the percent sign
// doubled, and the opened files as "$@".
TEST(DesktopIntegration, ExecArgumentQuoting) {
    struct Case {
        std::string path;
        std::string exec;  // as it stands in the file
    } cases[] = {
        {"/usr/bin/Tresora2Pro", "\"/usr/bin/Tresora2Pro\""},
        {"/opt/my apps/T2", "\"/opt/my apps/T2\""},
        {"/a$b", "\"/a\\\\$b\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a`b", "\"/a\\\\`b\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/50%/x", "sh -c \"exec \\\\\"\\\\$0\\\\\" \\\\\"\\\\$@\\\\\"\" \"/50%%/x\""},
    };
    for (const Case& c : cases) {
        CString out;
        ASSERT_TRUE(DesktopIntegration::QuoteExecArgument(c.path, out)) << c.path;
        EXPECT_EQ(out, c.exec) << c.path;
    }
    CString out;
    // Control characters have no accepted form: a newline is refused by the quoting, and a tab in
    // the program path makes the whole install fail.
    EXPECT_FALSE(DesktopIntegration::QuoteExecArgument("/a\nb", out));
    EXPECT_FALSE(DesktopIntegration("/tmp/d", "/a\tb").Install());
}

TEST(DesktopIntegration, TheUsersOwnDefaultStays) {
    TestSupport::TempDir data;
    std::vector<std::string> calls;
    // The runner answers the default query for the encrypted type with another program and for
    // other types with nothing. argv[3] is the type, since the command reads xdg-mime, query,
    // default, type.
    DesktopIntegration d(data.path(), "/usr/bin/T2",
                         [&calls](const std::vector<CString>& argv, CString& output) {
                             std::string line;
                             for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
                             calls.push_back(line);
                             if (argv[0] == "xdg-mime" && argv[1] == "query")
                                 output = argv[3] == DesktopIntegration::kEncryptedType
                                              ? "other-viewer.desktop\n"
                                              : "";
                             return 0;
                         });
    ASSERT_TRUE(d.Install());
    // The list is exact and ordered: both databases are refreshed before the defaults are asked
    // for. Only the document type, which had no default, is then assigned; no command touches the
    // one already taken.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "update-mime-database " + data.path() + "/mime",
                         "update-desktop-database " + data.path() + "/applications",
                         "xdg-mime query default application/x-tresora-encrypted",
                         "xdg-mime query default application/x-tresora-document",
                         "xdg-mime default tresora2pro.desktop application/x-tresora-document",
                     }));
}

TEST(DesktopIntegration, AnInstallOnlyWritesItsFilesAndASecondChangesNothing) {
    TestSupport::TempDir share;
    int runs = 0;
    auto runner = [&runs](const std::vector<CString>&, CString&) { return ++runs, 0; };
    std::vector<CString> written;
    // WriteFiles is the part of an install that starts no commands; the counting runner would show
    // it if it did.
    ASSERT_TRUE(DesktopIntegration(share.path(), "/opt/my prefix/bin/Tresora2Pro", runner)
                    .WriteFiles(&written));
    EXPECT_EQ(runs, 0);  // no cache and no default application: those are the system's
    // 2 + 3 * 8 = 26 files. The eight forms of an icon are seven PNG sizes and one SVG.
    EXPECT_EQ(written.size(), 2u + 3u * 8u);  // entry, MIME package, three icons in 8 forms
    EXPECT_NE(TestSupport::ReadFile(share / "applications/tresora2pro.desktop")
                  .find("Exec=\"/opt/my prefix/bin/Tresora2Pro\" %f\n"),
              std::string::npos);
    // A new object has no memory of the first run, so an empty list means that the files on disk
    // were compared and found equal.
    std::vector<CString> again;
    ASSERT_TRUE(DesktopIntegration(share.path(), "/opt/my prefix/bin/Tresora2Pro", runner)
                    .WriteFiles(&again));
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(runs, 0);
}

TEST(DesktopIntegration, DesktopToolsAcceptTheEntryAndOpenEncryptedFiles) {
    for (const char* tool : {"desktop-file-validate", "gio", "update-mime-database", "xdg-mime"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
    // The tools started below search the user's data folder, so the install has to go there and
    // not into the temporary folder.
    const CString dataHome = Tresora::Platform::XdgDataHome();
    TestSupport::TempDir dir;
    // A stand-in for the program that records the arguments it was started with, in a folder
    // whose name the Exec key must quote, then in one holding '%' (started through sh).
    std::string standIn;
    // Declared outside the loop because the last part installs again with the values of the final
    // pass.
    std::string entry;
    for (const std::string name : {"stand in", "50% done"}) {
        SCOPED_TRACE(name);
        const std::string folder = dir / name;
        mkdir(folder.c_str(), 0700);
        standIn = folder + "/record args";
        const std::string record = dir / "record.txt";
        // Removes the record of the previous pass, which would otherwise end the wait below at
        // once.
        std::filesystem::remove(record);
        // The script writes one argument per line to a temporary name and then renames it, so the
        // record is complete as soon as it exists.
        TestSupport::WriteFile(standIn, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record + ".tmp\"\n"
                                        "mv \"" + record + ".tmp\" \"" + record + "\"\n");
        chmod(standIn.c_str(), 0700);

        std::vector<CString> written;
        // No runner is passed here, so the real commands update the databases that the checks
        // below rely on.
        ASSERT_TRUE(DesktopIntegration(dataHome, standIn).Install(&written));
        EXPECT_FALSE(written.empty());
        entry = dataHome + "/applications/tresora2pro.desktop";
        CString out;
        EXPECT_EQ(RunProcess({"desktop-file-validate", entry}, out), 0);
        // Warnings would appear as output even with exit code 0, so the output has to be empty
        // too.
        EXPECT_EQ(out, "");

        const std::string file = dir / "my file.t2p";
        // The length is 3 control bytes plus 21 characters, 24 in all, without the terminating
        // null.
        TestSupport::WriteFile(file, std::string("\x01\x02\x03 encrypted body <tkk>", 24));
        out.clear();
        EXPECT_EQ(RunProcess({"gio", "info", "-a", "standard::content-type", file}, out), 0);
        EXPECT_NE(out.find("standard::content-type: application/x-tresora-encrypted"),
                  std::string::npos) << out;

        out.clear();
        EXPECT_EQ(RunProcess({"gio", "info", "-a", "standard::icon", file}, out), 0);
        EXPECT_NE(out.find("application-x-tresora-encrypted"), std::string::npos) << out;
        // Each icon where the theme looks for it: a PNG of the folder's size, and the drawing.
        for (const char* icon : {"apps/tresora2pro", "mimetypes/application-x-tresora-encrypted",
                                 "mimetypes/application-x-tresora-document"}) {
            for (unsigned size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
                const std::string side = std::to_string(size);
                const std::string png = TestSupport::ReadFile(dataHome + "/icons/hicolor/" +
                                                              side + "x" + side + "/" + icon + ".png");
                // The reads below go up to byte 23, so a missing or cut file must stop the test
                // here.
                ASSERT_GT(png.size(), 24u) << icon << " " << size;
                EXPECT_EQ(png.compare(1, 3, "PNG"), 0) << icon;
                // PNG stores numbers with the high byte first. The cast to uint8_t matters where
                // char is signed: the byte 0x80 of size 128 would otherwise spread its sign over
                // the upper bits.
                auto be32 = [&](size_t at) {
                    return unsigned(uint8_t(png[at])) << 24 | unsigned(uint8_t(png[at + 1])) << 16 |
                           unsigned(uint8_t(png[at + 2])) << 8 | unsigned(uint8_t(png[at + 3]));
                };
                // Width and height follow the 8-byte signature and the 8 bytes of the first
                // chunk's length and type, so they start at 16 and 20.
                EXPECT_EQ(be32(16), size) << icon;
                EXPECT_EQ(be32(20), size) << icon;
            }
            const std::string svg =
                TestSupport::ReadFile(dataHome + "/icons/hicolor/scalable/" + icon + ".svg");
            EXPECT_NE(svg.find("viewBox"), std::string::npos) << icon;
        }

        out.clear();
        EXPECT_EQ(RunProcess({"gio", "open", file}, out), 0) << out;
        // The opened program runs on its own, so gio may return before the record exists. The wait
        // ends after 1000 rounds of 10 ms, about ten seconds.
        for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Exactly one line proves that the path arrived as one argument; split at its space, "my
        // file.t2p" would give two.
        EXPECT_EQ(TestSupport::ReadFile(record), file + "\n");
    }

    // A second start finds everything in place and writes nothing.
    struct stat before;
    ASSERT_EQ(stat(entry.c_str(), &before), 0);
    std::vector<CString> again;
    ASSERT_TRUE(DesktopIntegration(dataHome, standIn).Install(&again));
    EXPECT_TRUE(again.empty());
    struct stat after;
    ASSERT_EQ(stat(entry.c_str(), &after), 0);
    // An equal inode shows that the entry was not replaced by a new file, and the equal time that
    // it was not rewritten in place.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

}  // namespace

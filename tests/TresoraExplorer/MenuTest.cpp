// The menu for each kind of selection, from the model and from the helper's --menu, with and
// without a cloud client; the command names and the helper's usage errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TresoraExplorer/CommandLine.h"
#include "TresoraExplorer/MenuModel.h"
#include "tests/TresoraExplorer/ExplorerTestSupport.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Explorer;
using ExplorerTest::Helper;

using TestSupport::WriteFile;

namespace {

// These two rows close all four expected menus. A row is the nesting depth, the command name and
// the label, parted by tabs and ended by a newline; the title row has depth 0 and an empty name.
// The tests compare these texts byte for byte with FormatMenu and with the helper's output.
const std::string kTail = "1\tcheck-updates\tCheck for updates\n1\toptions\tOptions\n";

// The depth is a parameter because the same items sit at level 2 directly under "Send ... copy
// to..." and at level 3 inside SendBoth. CopyItems(2, "encrypted", false) gives the single row
// "2\tencrypted-copy-folder\tFolder\n"; with dropbox a second row follows it.
std::string CopyItems(int depth, const std::string& kind, bool dropbox) {
    std::string d = std::to_string(depth);
    std::string s = d + "\t" + kind + "-copy-folder\tFolder\n";
    if (dropbox) s += d + "\t" + kind + "-copy-dropbox\tDropBox\n";
    return s;
}

// With many set the labels turn plural and the two view items go, as they are expected for a
// single file alone. Unlike the other three menus this one has no kCreate block.
std::string EncryptedMenu(bool many, bool dropbox) {
    std::string s = "0\t\tTresora 2 Professional\n";
    s += many ? "1\tdecrypt\tDecrypt files\n" : "1\tdecrypt\tDecrypt file\n";
    s += "1\tsend-menu\tSend decrypted copy to...\n" + CopyItems(2, "decrypted", dropbox);
    s += "1\tchange-password\tChange Password\n";
    if (!many)
        s += "1\tview-hint\tView password hint\n1\tview-original-name\tView original filename\n";
    s += many ? "1\tshred\tShred files\n" : "1\tshred\tShred file\n";
    return s + kTail;
}

// Shared by the plain, folder and mixed menus, where it stands between the shred item and kTail.
const std::string kCreate =
    "1\tself-extractor\tCreate self-extracting file\n1\tzip\tCreate Zip archive\n"
    "1\temail\tEncrypted Email\n";

std::string PlainMenu(bool many, bool dropbox) {
    std::string s = "0\t\tTresora 2 Professional\n";
    s += many ? "1\tencrypt\tEncrypt files\n" : "1\tencrypt\tEncrypt file\n";
    s += "1\tsend-menu\tSend encrypted copy to...\n" + CopyItems(2, "encrypted", dropbox);
    s += many ? "1\tshred\tShred files\n" : "1\tshred\tShred file\n";
    return s + kCreate + kTail;
}

// Holds both copy submenus one level deeper than the single-kind menus do. The title is passed in
// because the menus differ: folders expect "Send...", a mixed selection "Send encrypted copy
// to..." even though decrypted copies are offered below it too.
std::string SendBoth(const std::string& text, bool dropbox) {
    return "1\tsend-menu\t" + text + "\n2\tencrypted-copy-menu\tEncrypted copy to...\n" +
           CopyItems(3, "encrypted", dropbox) + "2\tdecrypted-copy-menu\tDecrypted copy to...\n" +
           CopyItems(3, "decrypted", dropbox);
}

// Folders get both encrypt and decrypt, since the menu does not depend on what they contain. There
// are no view items, even for one folder.
std::string FolderMenu(bool many, bool dropbox) {
    std::string s = "0\t\tTresora 2 Professional\n";
    s += many ? "1\tencrypt\tEncrypt folders\n1\tdecrypt\tDecrypt folders\n"
              : "1\tencrypt\tEncrypt folder\n1\tdecrypt\tDecrypt folder\n";
    s += SendBoth("Send...", dropbox) + "1\tchange-password\tChange Password\n";
    s += many ? "1\tshred\tShred folders\n" : "1\tshred\tShred folder\n";
    return s + kCreate + kTail;
}

// Takes no many flag: a mix needs at least two names, so the plural labels are fixed. Shred says
// "items" because files and folders may be selected together.
std::string MixedMenu(bool dropbox) {
    return "0\t\tTresora 2 Professional\n1\tencrypt\tEncrypt files\n1\tdecrypt\tDecrypt files\n" +
           SendBoth("Send encrypted copy to...", dropbox) +
           "1\tchange-password\tChange Password\n1\tshred\tShred items\n" + kCreate + kTail;
}

enum class Want { Encrypted, Plain, Folders, Mixed };

struct MenuCase {
    const char* label;
    std::vector<std::string> names;  // relative to the fixture folder
    Want want;
};

// The kind follows from the name and from what the path is, not from the contents: SetUp writes
// the same unencrypted text into all its files, b.t2p included. The .t2p extension is matched
// without regard to case and wins even for a folder. Any two different kinds together give Mixed.
const std::vector<MenuCase> kCases = {
    {"one encrypted", {"b.t2p"}, Want::Encrypted},
    {"two encrypted, one by upper-case extension", {"b.t2p", "UP.T2P"}, Want::Encrypted},
    {"plain file named .t2p counts as encrypted", {"fake.t2p"}, Want::Encrypted},
    {"folder named .t2p counts as encrypted", {"dir.t2p"}, Want::Encrypted},
    {"one plain", {"plain.txt"}, Want::Plain},
    {"missing path is plain", {"gone.txt"}, Want::Plain},
    {"link to a folder is plain", {"link-to-dir"}, Want::Plain},
    {"odd names", {"with space.txt", "quo\"te'.txt", "new\nline.txt", "-lead.txt",
                   "bad\xff\xfe.txt", "tab\there.txt"}, Want::Plain},
    {"one folder", {"dir1"}, Want::Folders},
    {"two folders, one with a newline", {"dir1", "odd\ndir"}, Want::Folders},
    {"encrypted and plain", {"b.t2p", "plain.txt"}, Want::Mixed},
    {"file and folder", {"plain.txt", "dir1"}, Want::Mixed},
    {"encrypted and folder", {"b.t2p", "dir1"}, Want::Mixed},
};

// Derives singular or plural from the number of names, so a new row in kCases needs no flag of its
// own.
std::string Expected(const MenuCase& c, bool dropbox) {
    bool many = c.names.size() > 1;
    switch (c.want) {
    case Want::Encrypted: return EncryptedMenu(many, dropbox);
    case Want::Plain: return PlainMenu(many, dropbox);
    case Want::Folders: return FolderMenu(many, dropbox);
    case Want::Mixed: return MixedMenu(dropbox);
    }
    // Reached only with a value outside the four enumerators; it gives the function a result on
    // that path too.
    return {};
}

class Menus : public ::testing::Test {
protected:
    // gone.txt is left out on purpose, as one case needs a path that does not exist. HOME must be
    // set, because a null pointer cannot be assigned to the string.
    void SetUp() override {
        for (const char* f : {"b.t2p", "UP.T2P", "fake.t2p", "plain.txt", "with space.txt",
                              "quo\"te'.txt", "new\nline.txt", "-lead.txt", "bad\xff\xfe.txt",
                              "tab\there.txt"})
            WriteFile(dir / f, "not encrypted at all");
        for (const char* d : {"dir1", "odd\ndir", "dir.t2p"}) mkdir((dir / d).c_str(), 0700);
        ASSERT_EQ(0, symlink((dir / "dir1").c_str(), (dir / "link-to-dir").c_str()));
        home = std::getenv("HOME");
    }
    // Removes the whole .dropbox folder below HOME, so the tests need a HOME in which that may
    // happen. When no test installed the client there is nothing to remove, and remove_all does
    // not treat that as an error.
    void TearDown() override { std::filesystem::remove_all(home + "/.dropbox"); }

    // Makes the Dropbox client's personal folder known; returns the folder.
    std::string InstallDropbox() {
        std::string folder = dir / "Dropbox";
        mkdir(folder.c_str(), 0700);
        std::filesystem::create_directories(home + "/.dropbox");
        // The path goes into the JSON text unescaped, which works as long as the temporary
        // folder's path has no quote or backslash.
        WriteFile(home + "/.dropbox/info.json", "{\"personal\":{\"path\":\"" + folder + "\"}}");
        return folder;
    }

    // Every case through the model; through the helper all cases (allCases) or only the
    // mixed one, whose menu holds both copy submenus. The helper starts slowly in sanitizer
    // builds, so "--" is tried with the case of odd names only.
    void CheckAll(bool dropbox, bool allCases) {
        for (const MenuCase& c : kCases) {
            SCOPED_TRACE(c.label);
            const std::string want = Expected(c, dropbox);
            std::vector<CString> absolute;
            std::string nul;
            for (const std::string& n : c.names) {
                absolute.push_back(dir / n);
                // Each name is ended by a zero byte, the one byte a path cannot contain, so the
                // name with a newline in it still arrives as one path.
                nul += n + '\0';
            }
            MenuModel model;
            std::optional<MenuItem> menu = model.Build(absolute);
            // The assertion has to stop here, since the next line dereferences the optional. It
            // leaves CheckAll only, not the test that called it.
            ASSERT_TRUE(menu);
            EXPECT_EQ(want, FormatMenu(*menu));
            if (!allCases && std::string(c.label) != "file and folder") continue;

            // Relative paths on standard input, resolved against the helper's folder.
            auto r = ExplorerTest::Run({Helper(), "--menu", "--null"}, nul, {"DISPLAY", "WAYLAND_DISPLAY"},
                         dir.path());
            EXPECT_EQ(0, r.exitCode) << r.err;
            EXPECT_EQ(want, r.out);
            EXPECT_EQ("", r.err);

            // The same after "--", where a leading '-' is still a path.
            if (std::string(c.label) != "odd names") continue;
            std::vector<std::string> argv = {Helper(), "--menu", "--"};
            // Each name becomes an argument of its own, so quotes, spaces and newlines need no
            // escaping.
            argv.insert(argv.end(), c.names.begin(), c.names.end());
            r = ExplorerTest::Run(argv, {}, {}, dir.path());
            EXPECT_EQ(0, r.exitCode) << r.err;
            EXPECT_EQ(want, r.out);
        }
    }

    TestSupport::TempDir dir;
    std::string home;
};

TEST_F(Menus, EveryKindWithoutCloudClients) { CheckAll(false, true); }

// The case table runs first with Dropbox present; then the targets are asked for by command
// offset, and last the client is taken away.
TEST_F(Menus, CloudItemsFollowDetectionAndKeepTheirOffsets) {
    const std::string folder = InstallDropbox();
    CheckAll(true, false);

    MenuModel model;
    ASSERT_TRUE(model.Build({dir / "plain.txt"}));
    // The encrypted and the decrypted copy share one target: the folder from info.json with a
    // slash added.
    EXPECT_EQ(folder + "/", model.GetCloudTarget(CmdEncryptedCopyDropbox));
    EXPECT_EQ(folder + "/", model.GetCloudTarget(CmdDecryptedCopyDropbox));
    // An empty target is expected for offsets that are no Dropbox copy, for cloud services that
    // were not detected, and for -1 and 24, which lie just outside the valid range 0 to 23.
    for (int offset : std::initializer_list<int>{CmdEncryptedCopyFolder, CmdEncryptedCopyDropboxBusiness,
                       CmdEncryptedCopyGoogleDrive, CmdDecryptedCopyOneDrive, CmdShred, -1, 24})
        EXPECT_EQ("", model.GetCloudTarget(offset)) << offset;

    // A client removed while the file manager runs is gone at the next menu.
    std::filesystem::remove_all(home + "/.dropbox");
    std::filesystem::remove_all(folder);
    // The same model object is built again, so this fails if Build keeps the clients it found the
    // first time.
    std::optional<MenuItem> menu = model.Build({dir / "plain.txt"});
    ASSERT_TRUE(menu);
    EXPECT_EQ(PlainMenu(false, false), FormatMenu(*menu));
}

TEST(MenuModelEdges, EmptySelectionGetsNoMenu) {
    MenuModel model;
    EXPECT_FALSE(model.Build({}));
    // The length 2 is given explicitly because a string made from the bare literal would end at
    // its first zero byte. Both names are empty and dropped, which leaves no path; that is no
    // error, so the status is 0 and the output empty.
    auto r = ExplorerTest::Run({Helper(), "--menu", "--null"}, std::string("\0\0", 2));
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("", r.out);
}

TEST(Commands, NamesModesAndOffsets) {
    struct Row {
        int offset;
        const char* name;
        int mode;  // -1: no operation dialog
    };
    // The offsets are plain numbers rather than the Cmd constants, so a renumbering shows up here.
    // Folder and cloud copies of one direction share a mode: 4 for offsets 4 to 8, 5 for offsets
    // 10 to 14. Submenu titles have none.
    const Row rows[] = {
        {0, "encrypt", 0}, {1, "decrypt", 1}, {2, "send-menu", -1},
        {3, "encrypted-copy-menu", -1}, {4, "encrypted-copy-folder", 4},
        {5, "encrypted-copy-dropbox", 4}, {6, "encrypted-copy-dropbox-business", 4},
        {7, "encrypted-copy-google-drive", 4}, {8, "encrypted-copy-one-drive", 4},
        {9, "decrypted-copy-menu", -1}, {10, "decrypted-copy-folder", 5},
        {11, "decrypted-copy-dropbox", 5}, {12, "decrypted-copy-dropbox-business", 5},
        {13, "decrypted-copy-google-drive", 5}, {14, "decrypted-copy-one-drive", 5},
        {15, "change-password", 10}, {16, "view-hint", -1}, {17, "view-original-name", -1},
        {18, "shred", 7}, {19, "self-extractor", 2}, {20, "zip", 9}, {21, "email", 11},
        {22, "check-updates", -1}, {23, "options", -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.name, CommandName(r.offset));
        // The lookup has to work in both directions; a name that is not found becomes -1, which
        // matches no row.
        EXPECT_EQ(r.offset, CommandForName(r.name).value_or(-1)) << r.name;
        auto mode = ModeForOffset(r.offset);
        EXPECT_EQ(r.mode, mode ? static_cast<int>(*mode) : -1) << r.name;
    }
    EXPECT_EQ("", CommandName(24));
    // Names are matched with their case, and 24 is one past the last offset.
    EXPECT_FALSE(CommandForName("Encrypt"));
    EXPECT_FALSE(ModeForOffset(24));
}

TEST(Helper, UsageErrorsGoToStderrWithStatusTwo) {
    // The last entry must stay last: the loop recognises it by its index as the one that passes
    // ParseArgs and fails later, in the helper.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--menu", "file"},
        {"--frobnicate"},
        {"--command"},
        {"--command", "Encrypt", "--", "/tmp/x"},
        {"--command", "send-menu", "--", "/tmp/x"},
        {"--command", "encrypted-copy-menu", "--", "/tmp/x"},
        {"--command", "decrypted-copy-menu", "--", "/tmp/x"},
        {"--menu", "--install"},
        {"--install", "--", "/tmp/x"},
        {"--uninstall", "--null"},
        {"--menu", "--null", "--", "/tmp/x"},
        {"--help", "--install"},
        {"--help", "--", "/tmp/x"},
        {"--command", "encrypt"},  // parses; the helper finds no paths
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        std::vector<std::string> argv = {Helper()};
        argv.insert(argv.end(), bad[i].begin(), bad[i].end());
        std::string shown;
        for (const auto& a : bad[i]) shown += a + " ";
        ExplorerArgs parsed;
        CString error;
        if (i + 1 < bad.size()) {
            EXPECT_FALSE(ParseArgs(argv, parsed, error)) << shown;
            EXPECT_NE("", error) << shown;
        }
        // The helper itself for a few (it starts slowly in sanitizer builds).
        if (i % 4 != 0 && i + 1 != bad.size()) continue;
        // DISPLAY is given a value, so the status 2 is told apart from the status 1 of a command
        // started without a display.
        auto r = ExplorerTest::Run(argv, {}, {"DISPLAY=:99"});
        EXPECT_EQ(2, r.exitCode) << shown;
        EXPECT_EQ("", r.out) << shown;
        EXPECT_NE("", r.err) << shown;
    }
}

TEST(Helper, HelpShowsTheManualsOptionsOnStandardOutput) {
    for (const char* help : {"--help", "-h"}) {
        auto r = ExplorerTest::Run({Helper(), help}, {}, {"DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_EQ(0, r.exitCode) << help;
        EXPECT_EQ("", r.err) << help;
        // Position 0 means that the output begins with the usage line.
        EXPECT_EQ(0u, r.out.find("usage: TresoraExplorer --menu")) << r.out;
        // The search text starts with a newline and two spaces, so an option counts only where it
        // opens its own line in the list, not where the usage line mentions it.
        for (const char* option : {"--menu", "--command NAME", "--null", "--install", "--uninstall"})
            EXPECT_NE(std::string::npos, r.out.find("\n  " + std::string(option) + " ")) << option;
    }
}

TEST(Helper, CommandWithoutDisplayIsOneLineAndStatusOne) {
    auto r = ExplorerTest::Run({Helper(), "--command", "view-hint", "--", "/tmp/x.t2p"}, {},
                 {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ("", r.out);
    // Without this check an empty text would pass the next one: size() - 1 wraps round to npos,
    // which is also what find returns.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << r.err;
}

TEST(Helper, PathsAreMadeAbsoluteWithTheirBytes) {
    EXPECT_EQ("/w/a b", MakeAbsolute("a b", "/w"));
    // The parts "./" and "../" stay as they are, the byte 0xff is kept, and a base that already
    // ends in a slash gets no second one.
    EXPECT_EQ("/w/./x/../\xff", MakeAbsolute("./x/../\xff", "/w/"));
    EXPECT_EQ("/abs", MakeAbsolute("/abs", "/w"));
    // The literal has 10 written bytes, and the length 11 takes in its own closing zero. The input
    // therefore has an empty piece in the middle and one at the end, and both are dropped.
    EXPECT_EQ((std::vector<CString>{"a", "-b", "c\nd"}),
              SplitNul(std::string("a\0-b\0\0c\nd\0", 11)));
}

}  // namespace

// The installers in a fresh home: what they write reads back with independent parsers (see
// check_install.py), installing twice changes nothing, removing keeps everything of the
// user's, and the Python providers build the helper's menu and hand it the exact bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "TresoraExplorer/Installer.h"
#include "tests/TresoraExplorer/ExplorerTestSupport.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Explorer;
using TestSupport::ReadFile;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

const std::string kScripts = std::string(TRESORA_TEST_DATA) + "/";

// A helper path that needs every kind of quoting.
const std::string kOddHelper = "/opt/odd $dir/it's \"q\" `x` \\ 100%/TresoraExplorer";

const char* const kUserUca =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
    "\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
    "\t<unique-id>1234567-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f --launch TerminalEmulator &amp;&amp; true</command>\n"
    "\t<description>Example for a custom action</description>\n\t<patterns>*</patterns>\n"
    "\t<startup-notify/>\n\t<directories/>\n</action>\n</actions>\n";

class Installers : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
            const char* old = std::getenv(v);
            saved[v] = old ? old : "";
        }
        setenv("XDG_DATA_HOME", data().c_str(), 1);
        setenv("XDG_CONFIG_HOME", config().c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (dir / "system").c_str(), 1);
    }
    void TearDown() override {
        for (auto& [k, v] : saved) setenv(k.c_str(), v.c_str(), 1);
    }
    std::string data() const { return dir / "data"; }
    std::string config() const { return dir / "config"; }
    std::string uca() const { return config() + "/Thunar/uca.xml"; }
    // The file as it was before the last change.
    std::string Backup() const { return uca() + ".tresora-backup"; }

    // Every file below data and config: its mode and bytes (a link: its target).
    std::map<std::string, std::string> Tree() const {
        std::map<std::string, std::string> t;
        for (const std::string& root : {data(), config()}) {
            if (!fs::exists(root)) continue;
            for (auto& e : fs::recursive_directory_iterator(root)) {
                struct stat st;
                lstat(e.path().c_str(), &st);
                std::string v = std::to_string(st.st_mode) + ":";
                if (S_ISLNK(st.st_mode)) v += fs::read_symlink(e.path()).string();
                else if (S_ISREG(st.st_mode)) v += ReadFile(e.path());
                t[e.path().string()] = v;
            }
        }
        return t;
    }

    void ExpectReadsBack(const std::string& helper, bool launch = false) {
        std::vector<std::string> argv = {"/usr/bin/python3", kScripts + "check_install.py",
                                         helper, data(), config()};
        if (launch) argv.push_back("--launch");
        auto r = ExplorerTest::Run(argv);
        EXPECT_EQ(0, r.exitCode) << r.out << r.err;
    }

    // The action of uca.xml with the given id, as ElementTree serialises it without the
    // indentation between elements.
    std::string ActionOf(const std::string& file, const std::string& id) {
        auto r = ExplorerTest::Run(
            {"/usr/bin/python3", "-c",
             "import sys, xml.etree.ElementTree as ET\n"
             "for a in ET.parse(sys.argv[1]).getroot().findall('action'):\n"
             "    if a.findtext('unique-id') == sys.argv[2]:\n"
             "        for e in a.iter():\n"
             "            e.tail = None if (e.tail or '').strip() == '' else e.tail\n"
             "            e.text = None if (e.text or '').strip() == '' else e.text\n"
             "        print(ET.tostring(a, encoding='unicode'))\n",
             file, id});
        EXPECT_EQ(0, r.exitCode) << r.err;
        return r.out;
    }

    TestSupport::TempDir dir;
    std::map<std::string, std::string> saved;
};

TEST_F(Installers, InstallTwiceGivesTheSameTreeAndItReadsBack) {
    InstallReport first = InstallMenus(kOddHelper);
    ASSERT_TRUE(first.ok);
    auto tree = Tree();
    ExpectReadsBack(kOddHelper);
    for (const char* host : {"nautilus", "nemo", "caja"})
        EXPECT_TRUE(tree.count(data() + "/" + host + "-python/extensions/tresora-explorer.py"));
    // Items carry the desktop theme's icons.
    EXPECT_NE(std::string::npos, ReadFile(uca()).find("<icon>edit-delete</icon>"));
    EXPECT_NE(std::string::npos,
              tree.at(data() + "/kio/servicemenus/TresoraExplorerMenu-files-one.desktop")
                  .find("\nIcon=changes-prevent\nExec="));
    EXPECT_TRUE(InstallMenus(kOddHelper).ok);
    EXPECT_EQ(tree, Tree());
    EXPECT_NE(std::string::npos, first.lines.back().find("thunar -q"));
}

TEST_F(Installers, UninstallKeepsTheUsersOwnEntries) {
    const std::string myMenu = data() + "/kio/servicemenus/my-menu.desktop";
    const std::string myExtension = data() + "/nautilus-python/extensions/mine.py";
    const std::string myMenuText =
        "[Desktop Entry]\nType=Service\nMimeType=all/allfiles;\nActions=x\n\n"
        "[Desktop Action x]\nName=Mine\nExec=true %F\n";
    fs::create_directories(data() + "/kio/servicemenus");
    fs::create_directories(data() + "/nautilus-python/extensions");
    fs::create_directories(config() + "/Thunar");
    WriteFile(myMenu, myMenuText);
    WriteFile(myExtension, "# my own\n");
    WriteFile(uca(), kUserUca);
    const std::string usersAction = ActionOf(uca(), "1234567-1");
    ASSERT_NE("", usersAction);

    // The helper program installs with its own path.
    auto r = ExplorerTest::Run({ExplorerTest::Helper(), "--install"});
    ASSERT_EQ(0, r.exitCode) << r.err;
    ExpectReadsBack(fs::canonical(ExplorerTest::Helper()).string());
    EXPECT_EQ(usersAction, ActionOf(uca(), "1234567-1"));

    r = ExplorerTest::Run({ExplorerTest::Helper(), "--uninstall"});
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(myMenuText, ReadFile(myMenu));
    EXPECT_EQ("# my own\n", ReadFile(myExtension));
    EXPECT_EQ(usersAction, ActionOf(uca(), "1234567-1"));
    EXPECT_EQ(std::string::npos, ReadFile(uca()).find("TresoraExplorerMenu"));
    for (auto& [path, v] : Tree()) {
        EXPECT_EQ(std::string::npos, path.find("TresoraExplorerMenu")) << path;
        EXPECT_EQ(std::string::npos, path.find("tresora-explorer.py")) << path;
        EXPECT_EQ(std::string::npos, path.find("tresora-encrypted.xml")) << path;
    }
    // Removing again finds nothing of ours and changes nothing.
    auto before = Tree();
    EXPECT_TRUE(UninstallMenus().ok);
    EXPECT_EQ(before, Tree());
}

TEST_F(Installers, ThunarFileCases) {
    fs::create_directories(config() + "/Thunar");

    // No user file: start from the system's, keeping its actions.
    fs::create_directories(dir / "system/Thunar");
    WriteFile(dir / "system/Thunar/uca.xml", kUserUca);
    ASSERT_TRUE(InstallMenus(kOddHelper).ok);
    EXPECT_NE("", ActionOf(uca(), "1234567-1"));
    EXPECT_NE("", ActionOf(uca(), "TresoraExplorerMenu-options"));
    EXPECT_EQ(kUserUca, ReadFile(dir / "system/Thunar/uca.xml"));

    // A linked file is changed at its target; the link stays.
    fs::create_directories(dir / "dotfiles");
    WriteFile(dir / "dotfiles/uca.xml", kUserUca);
    fs::remove(uca());
    fs::create_symlink("../../dotfiles/uca.xml", uca());
    ASSERT_TRUE(InstallMenus(kOddHelper).ok);
    EXPECT_TRUE(fs::is_symlink(uca()));
    EXPECT_NE("", ActionOf(dir / "dotfiles/uca.xml", "TresoraExplorerMenu-options"));
    EXPECT_NE("", ActionOf(dir / "dotfiles/uca.xml", "1234567-1"));

    // A malformed file is left alone and reported; the other file managers still get theirs.
    fs::remove(uca());
    const std::string broken = "<actions><action><name>half";
    WriteFile(uca(), broken);
    InstallReport report = InstallMenus(kOddHelper);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(broken, ReadFile(uca()));
    bool named = false;
    for (const auto& l : report.lines) named = named || l.find(uca()) != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_TRUE(fs::exists(data() + "/nemo-python/extensions/tresora-explorer.py"));
    EXPECT_FALSE(UninstallMenus().ok);
    EXPECT_EQ(broken, ReadFile(uca()));
}

// Files of the shapes users and Debian have. Installing adds our actions in one place and
// keeps every other byte; removing gives the file back byte for byte; the file before each
// change stays beside it.
TEST_F(Installers, ThunarKeepsEveryByteOfTheUsersFile) {
    const std::string debianShape =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE actions [\n  <!ELEMENT actions (action)+>\n"
        "  <!ELEMENT action (icon|patterns|name|unique-id|command|description)*>\n"
        "  <!ATTLIST name xml:lang CDATA #IMPLIED>\n  <!-- a ] and a > in a comment -->\n"
        "  <!ENTITY where \"a > b ]\">\n  <!ELEMENT startup-notify EMPTY>\n]>\n"
        "<actions>\n\n  <action>\n    <icon>utilities-terminal</icon>\n    <patterns>*</patterns>\n"
        "    <range/>\n    <name>Open Terminal Here</name>\n"
        "    <name xml:lang=\"de\">Terminal hier \xc3\xb6" "ffnen</name>\n"
        "    <unique-id>1234567-1</unique-id>\n"
        "    <command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
        "    <startup-notify/>\n    <directories/>\n  </action>\n\n</actions>\n";
    const std::string multiLine =
        "<?xml version=\"1.0\"?>\n<actions>\n<action>\n\t<name>Back up</name>\n"
        "\t<unique-id>1-2</unique-id>\n"
        "\t<command>if [ -d %f ]; then\n\t  cp -r %f \"old  backup\"\n\tfi</command>\n"
        "\t<patterns>*</patterns>\n\t<directories/>\n</action>\n</actions>\n";
    const std::string markup =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- my actions: <action> -->\n<actions>\n"
        "<action><name>Echo &amp; &#x41; &lt;</name><unique-id>3</unique-id>"
        "<command><![CDATA[echo \"<a>\" && true]]></command><patterns>*.txt;  *.md</patterns>"
        "<text-files/></action>\n</actions>";
    const std::string crlf =
        "<?xml version=\"1.0\"?>\r\n<actions>\r\n  <action>\r\n    <name>Crlf</name>\r\n"
        "    <unique-id>4</unique-id>\r\n    <command>true</command>\r\n  </action>\r\n</actions>\r\n";
    const std::string oneLine =
        "<actions><action><name>x</name><unique-id>5</unique-id><command>true</command></action></actions>";
    const std::string before = "<actions>\n<action><name>Before</name><unique-id>6</unique-id></action>\n";
    const std::string oldOurs =
        "<action>\n\t<name>Old</name>\n\t<unique-id>TresoraExplorerMenu-files-one-old</unique-id>\n</action>\n";
    const std::string after = "<action><name>After</name><unique-id>7</unique-id></action>\n</actions>\n";

    struct Case {
        const char* name;
        std::string file;
        std::string users;  // the file without anything of ours
    };
    const std::vector<Case> cases = {
        {"debian shape", debianShape, debianShape},
        {"multi-line command", multiLine, multiLine},
        {"comments, CDATA, entities", markup, markup},
        {"CRLF", crlf, crlf},
        {"one line", oneLine, oneLine},
        {"ours between the user's", before + oldOurs + after, before + after},
    };
    fs::create_directories(config() + "/Thunar");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(uca(), c.file);
        fs::remove(Backup());
        // A backup the user keeps under the usual name stays the user's.
        const std::string usersOwn = "the user's own backup\n";
        WriteFile(uca() + ".bak", usersOwn);

        ASSERT_TRUE(InstallMenus(kOddHelper).ok);
        ExpectReadsBack(kOddHelper);
        const std::string installed = ReadFile(uca());
        EXPECT_EQ(c.file, ReadFile(Backup()));
        // One block of ours, inserted whole into the user's bytes.
        ASSERT_GT(installed.size(), c.users.size());
        const size_t added = installed.size() - c.users.size();
        size_t at = 0;
        while (at < c.users.size() && installed[at] == c.users[at]) ++at;
        EXPECT_EQ(c.users.substr(at), installed.substr(at + added));
        const std::string block = installed.substr(at, added);
        EXPECT_NE(std::string::npos, block.find("TresoraExplorerMenu-options"));
        for (const char* users : {"1234567-1", "<unique-id>3<", "Old", "Before", "After"})
            EXPECT_EQ(std::string::npos, block.find(users)) << users;

        ASSERT_TRUE(InstallMenus(kOddHelper).ok);
        EXPECT_EQ(installed, ReadFile(uca()));

        ASSERT_TRUE(UninstallMenus().ok);
        EXPECT_EQ(c.users, ReadFile(uca()));
        EXPECT_EQ(installed, ReadFile(Backup()));
        EXPECT_EQ(usersOwn, ReadFile(uca() + ".bak"));
    }
}

// Thunar's own plugin, asked for the menu as Thunar asks it on a right click, offers each item
// for the number of files it is meant for: one file gets the one-file items, two files the
// items for several, and never the other way round.
TEST_F(Installers, ThunarOffersEachItemForItsCount) {
#ifndef TRESORA_THUNAR_MENU_PROBE
    GTEST_SKIP() << "libthunarx-3-dev (Thunar's plugin interface) was not there at build time";
#else
    ASSERT_TRUE(InstallMenus(kOddHelper).ok);
    struct Case {
        const char* extension;
        int count;
        std::vector<std::string> shown, hidden;
    };
    const std::vector<Case> cases = {
        {".txt", 1, {"Encrypt file", "Shred file"}, {"Encrypt files", "Shred files"}},
        {".txt", 2, {"Encrypt files", "Shred files"}, {"Encrypt file", "Shred file"}},
        {".t2p", 1, {"Decrypt file", "View password hint"}, {"Decrypt files"}},
        {".t2p", 2, {"Decrypt files"}, {"Decrypt file", "View password hint", "View original filename"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension + std::to_string(c.count));
        auto r = ExplorerTest::Run({TRESORA_THUNAR_MENU_PROBE, dir.path(), c.extension,
                                    std::to_string(c.count)});
        if (r.exitCode == 77) GTEST_SKIP() << "Thunar (its custom-actions plugin) is not installed";
        ASSERT_EQ(0, r.exitCode) << r.err;
        std::set<std::string> labels;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) labels.insert(line);
        for (const std::string& label : c.shown) EXPECT_TRUE(labels.count(label)) << label;
        for (const std::string& label : c.hidden) EXPECT_FALSE(labels.count(label)) << label;
    }
#endif
}

// A file the readers cannot follow is reported by name and never rewritten, by either step.
TEST_F(Installers, ThunarRefusesFilesItCannotFollow) {
    std::string deep = "<actions><action><name>deep</name>";
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    for (int i = 0; i < 5000; ++i) deep += "</a>";
    deep += "</action></actions>\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"deep", deep},
        {"malformed", "<actions><action><name>half"},
        {"two roots", "<actions/>\n<actions/>\n"},
        {"not actions", "<menu><action/></menu>\n"},
        {"empty", ""},
    };
    fs::create_directories(config() + "/Thunar");
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        WriteFile(uca(), text);
        for (InstallReport report : {InstallMenus(kOddHelper), UninstallMenus()}) {
            EXPECT_FALSE(report.ok);
            bool named = false;
            for (const auto& l : report.lines)
                named = named || (l.find(uca()) != std::string::npos && l.find("unchanged") != std::string::npos);
            EXPECT_TRUE(named);
            EXPECT_EQ(text, ReadFile(uca()));
            EXPECT_FALSE(fs::exists(Backup()));
        }
    }
    // A FIFO in its place is refused at once, not waited on.
    fs::remove(uca());
    ASSERT_EQ(0, mkfifo(uca().c_str(), 0600));
    EXPECT_FALSE(InstallMenus(kOddHelper).ok);
    EXPECT_FALSE(UninstallMenus().ok);
    EXPECT_TRUE(fs::is_fifo(uca()));
}

// Debian's own file (package thunar-data), where it is installed, as the system's file.
TEST_F(Installers, ThunarStartsFromDebiansOwnFile) {
    const std::string debian = "/etc/xdg/Thunar/uca.xml";
    if (access(debian.c_str(), R_OK) != 0)
        GTEST_SKIP() << "thunar-data, which brings " << debian << ", is not installed";
    setenv("XDG_CONFIG_DIRS", "/etc/xdg", 1);
    ASSERT_TRUE(InstallMenus(kOddHelper).ok);
    ExpectReadsBack(kOddHelper);
    const std::string system = ReadFile(debian);
    const std::string installed = ReadFile(uca());
    ASSERT_TRUE(UninstallMenus().ok);
    EXPECT_EQ(system, ReadFile(uca()));
    EXPECT_EQ(installed, ReadFile(Backup()));
}

// A helper in a folder whose name needs every kind of quoting, a '%' included: the service
// menus' commands pass desktop-file-validate, and GLib loads them and starts the helper with
// the right arguments (see check_install.py); Thunar's commands split back to its path.
TEST_F(Installers, HelperPathWithPercentStartsFromEveryMenu) {
    const std::string folder = dir / "100% \"sure\" $x `y` \\ it's";
    fs::create_directories(folder);
    const std::string helper = folder + "/TresoraExplorer";
    WriteFile(helper, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$TRESORA_ARGS\"\n");
    chmod(helper.c_str(), 0755);
    ASSERT_TRUE(InstallMenus(helper).ok);
    ExpectReadsBack(helper, true);
}

TEST(Quoting, ShellAndDesktopQuotes) {
    EXPECT_EQ("'a b'", ShellQuote("a b"));
    EXPECT_EQ("'it'\\''s'", ShellQuote("it's"));
    EXPECT_EQ("\"a \\\\\"q\\\\\" \\\\$x \\\\` \\\\\\\\ 5%%\"", DesktopExecQuote("a \"q\" $x ` \\ 5%"));
}

// Each provider, loaded with stand-ins for its host's modules, shows the helper's menu and
// hands a recording helper exactly the selected paths' bytes; a remote file is left out.
TEST(Providers, MenuTreeAndActivationBytes) {
    TestSupport::TempDir dir;
    const std::string fake = dir / "fake helper";
    WriteFile(fake, "#!/bin/sh\nif [ \"$1\" = --menu ]; then exec '" + ExplorerTest::Helper() +
                        "' \"$@\"; fi\nprintf '%s\\0' \"$@\" > '" + dir.path() +
                        "/args'\ncat > '" + dir.path() + "/stdin'\n");
    chmod(fake.c_str(), 0755);
    const std::vector<std::string> names = {"with space.txt", "bad\xff.txt", "new\nline.txt",
                                            "-lead.txt"};
    std::string selection, local;
    for (const auto& n : names) {
        WriteFile(dir / n, "x");
        selection += (dir / n) + '\0';
        local += (dir / n) + '\0';
    }
    selection += std::string("sftp://host/remote.txt") + '\0';

    const std::string wantTree =
        "0\tTresoraExplorer::menu\tTresora 2 Professional\n"
        "1\tTresoraExplorer::encrypt\tEncrypt files\n"
        "1\tTresoraExplorer::send-menu\tSend encrypted copy to...\n"
        "2\tTresoraExplorer::encrypted-copy-folder\tFolder\n"
        "1\tTresoraExplorer::shred\tShred files\n"
        "1\tTresoraExplorer::self-extractor\tCreate self-extracting file\n"
        "1\tTresoraExplorer::zip\tCreate Zip archive\n"
        "1\tTresoraExplorer::email\tEncrypted Email\n"
        "1\tTresoraExplorer::check-updates\tCheck for updates\n"
        "1\tTresoraExplorer::options\tOptions\n";
    for (auto [host, module] : {std::pair{"nautilus", "Nautilus"}, std::pair{"nemo", "Nemo"},
                                std::pair{"caja", "Caja"}}) {
        SCOPED_TRACE(host);
        const std::string ext = dir / (std::string(host) + ".py");
        WriteFile(ext, PythonProvider(host, fake));
        fs::remove(dir / "args");
        fs::remove(dir / "stdin");
        auto r = ExplorerTest::Run({"/usr/bin/python3", kScripts + "run_provider.py", ext, module,
                                    "encrypted-copy-folder"},
                                   selection);
        EXPECT_EQ(0, r.exitCode) << r.err;
        EXPECT_EQ(wantTree, r.out);
        EXPECT_EQ(std::string("--command\0encrypted-copy-folder\0--null\0", 39),
                  ReadFile(dir / "args"));
        EXPECT_EQ(local, ReadFile(dir / "stdin"));
    }

    // A selection larger than a pipe holds reaches the helper whole, fed by the main loop.
    std::string large;
    for (int i = 0; i < 800; ++i) large += (dir / (std::string(200, 'n') + std::to_string(i))) + '\0';
    {
        const std::string ext = dir / "large.py";
        WriteFile(ext, PythonProvider("caja", fake));
        auto r = ExplorerTest::Run({"/usr/bin/python3", kScripts + "run_provider.py", ext, "Caja",
                                    "encrypt"},
                                   large);
        EXPECT_EQ(0, r.exitCode) << r.err;
        EXPECT_EQ(large, ReadFile(dir / "stdin"));
    }

    // A helper that cannot run gives no items at all.
    const std::string ext = dir / "gone.py";
    WriteFile(ext, PythonProvider("nemo", dir / "no such helper"));
    auto r = ExplorerTest::Run({"/usr/bin/python3", kScripts + "run_provider.py", ext, "Nemo"},
                               selection);
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("", r.out);
}

}  // namespace

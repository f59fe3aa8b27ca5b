// Finding the sync clients' folders from their files in fixture homes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "app/cloud/DropBox.h"
#include "app/cloud/DropBoxBusiness.h"
#include "app/cloud/GoogleDrive.h"
#include "app/cloud/OneDrive.h"
#include "core/settings/RegistrySettings.h"
#include "platform/Process.h"
#include "tests/app/cloud/CloudTestSupport.h"

namespace {

using CloudTest::MakeFolders;
using TestSupport::WriteFile;

class Detection : public ::testing::Test {
protected:
    // The home must be in place before a provider looks for its files. The .dropbox folder is made
    // here because WriteFile is later used for info.json and host.db inside it.
    void SetUp() override {
        home = std::make_unique<CloudTest::FreshHome>();
        MakeFolders(H("/.dropbox"));
    }
    std::string H(const std::string& rel) const { return home->home() + rel; }
    // A folder below the home, made; its path.
    std::string Folder(const std::string& rel) const {
        MakeFolders(H(rel));
        return H(rel);
    }
    // A dash stands for a failed detection, which keeps it apart from a success that gave an empty
    // folder.
    static std::string Detected(CloudBase& p) { return p.Detect() ? p.GetFolder() : "-"; }
    // Gives the personal and business results joined by a bar, so "-|/x" means that only the
    // business account was found. New provider objects are used each time because a failed Detect
    // keeps the folder found earlier.
    std::string Info(const std::string& json) const {
        WriteFile(H("/.dropbox/info.json"), json);
        DropBox d;
        DropBoxBusiness b;
        return Detected(d) + "|" + Detected(b);
    }
    static std::string B64(const std::string& s) {
        return CloudTest::RunWithInput({"base64", "-w0"}, s);
    }
    // Builds a database with the sqlite3 program.
    static void Sqlite(const std::string& db, const std::string& sql) {
        MakeFolders(db.substr(0, db.rfind('/')));
        int rc = -1;
        CloudTest::RunWithInput({"sqlite3", db}, sql, &rc);
        ASSERT_EQ(rc, 0);
    }
    std::string Db(const std::string& rel = "/sync_config.db") const {
        return home->data() + "/Google/Drive" + rel;
    }
    static std::string GoogleFound() {
        GoogleDrive g;
        return Detected(g);
    }
    static std::string OneDriveFound() {
        OneDrive o;
        return Detected(o);
    }

    std::unique_ptr<CloudTest::FreshHome> home;
};

// The empty .dropbox folder from SetUp exists here, so a client's folder without its files must
// not count as an installation.
TEST_F(Detection, NothingInstalledFindsNothing) {
    DropBox d;
    DropBoxBusiness b;
    GoogleDrive g;
    OneDrive o;
    for (CloudBase* p : std::initializer_list<CloudBase*>{&d, &b, &g, &o}) {
        EXPECT_FALSE(p->Detect()) << p->GetName();
        EXPECT_EQ(p->GetFolder(), "");
    }
}

TEST_F(Detection, DropboxInfoJsonAccounts) {
    const std::string p = Folder("/Dropbox"), b = Folder("/Dropbox (Work)");
    const std::string personal = "\"personal\":{\"path\":\"" + p + "\",\"host\":1}";
    const std::string business = "\"business\":{\"path\":\"" + b + "\"}";
    EXPECT_EQ(Info("{" + personal + "}"), p + "|-");
    EXPECT_EQ(Info("{" + business + "," + personal + "}"), p + "|" + b);
    EXPECT_EQ(Info("{" + business + "}"), "-|" + b);
    // The closing brace is missing. The path could be read, but a file that is not complete JSON
    // must give nothing.
    EXPECT_EQ(Info("{" + personal), "-|-");
    EXPECT_EQ(Info("{\"personal\":{\"path\":12}}"), "-|-");
    EXPECT_EQ(Info("{\"personal\":{\"host\":\"x\"}}"), "-|-");
    EXPECT_EQ(Info("{\"personal\":{\"path\":\"\"}}"), "-|-");
    EXPECT_EQ(Info("{\"personal\":{\"path\":\"" + H("/gone") + "\"}}"), "-|-");
    EXPECT_EQ(Info("{\"personal\":{\"path\":\"Dropbox\"}}"), "-|-");  // not absolute
    // Leading spaces are valid JSON, so only the size can cause the refusal: 1,048,577 spaces
    // already exceed 1 MiB before the object starts.
    EXPECT_EQ(Info(std::string(1024 * 1024 + 1, ' ') + "{" + personal + "}"), "-|-");

    // Non-ASCII names, raw and escaped, give the same UTF-8 folder.
    const std::string accented = Folder("/Dr\xC3\xB6pbox \xE2\x82\xAC");
    EXPECT_EQ(Info("{\"personal\":{\"path\":\"" + accented + "\"}}"), accented + "|-");
    EXPECT_EQ(Info("{\"personal\":{\"path\":\"" + H("/Dr\\u00f6pbox \\u20ac") + "\"}}"),
              accented + "|-");
}

TEST_F(Detection, DropboxHostDbLastLine) {
    const std::string f = Folder("/Old Dropbox \xC3\xA9");
    const std::string enc = B64(f);
    // info.json names only a business account, so the personal folder can come only from host.db,
    // and a dash below means host.db was refused.
    WriteFile(H("/.dropbox/info.json"), "{\"business\":{\"path\":\"" + Folder("/B") + "\"}}");
    struct Case {
        std::string content;
        bool found;
    };
    // The last line that is not blank holds the folder in base64, with CR and trailing blank lines
    // ignored. The last two cases have a valid final line but fail on size: one has a line of
    // 8,193 characters before it, the other has 1,048,576 newlines, which put the file over 1 MiB.
    const Case cases[] = {
        {"1a2b3c\n" + enc, true},
        {"1a2b3c\n" + enc + "\n", true},
        {"1a2b3c\r\n" + enc + "\r\n", true},
        {"1a2b3c\n" + enc + "\n\n\r\n", true},
        {"1a2b3c\n" + enc + "!\n", false},
        {"1a2b3c\n" + B64(H("/missing")) + "\n", false},
        {"\n\n", false},
        {"", false},
        {enc + "\n" + std::string(8 * 1024 + 1, 'A') + "\n" + enc, false},
        {std::string(1024 * 1024, '\n') + enc, false},
    };
    for (const Case& c : cases) {
        WriteFile(H("/.dropbox/host.db"), c.content);
        DropBox d;
        EXPECT_EQ(Detected(d), c.found ? f : "-") << c.content.substr(0, 40);
    }
    // Business never reads host.db.
    DropBoxBusiness b;
    EXPECT_EQ(Detected(b), H("/B"));
}

TEST_F(Detection, GoogleDriveSettingsDatabase) {
    const std::string g = Folder("/Google Drive");
    const std::string table = "CREATE TABLE data(entry_key TEXT, data_value TEXT);";
    // The value goes into the SQL unescaped, so it must not contain a single quote. Backslashes
    // need no care, as SQLite takes them literally.
    auto row = [](const std::string& v) {
        return "INSERT INTO data VALUES('local_sync_root_path','" + v + "');";
    };
    Sqlite(Db(), table + row("\\\\?\\" + g));
    EXPECT_EQ(GoogleFound(), g);
    unlink(Db().c_str());
    Sqlite(Db(), table + row(g));
    EXPECT_EQ(GoogleFound(), g);
    unlink(Db().c_str());
    Sqlite(Db(), table + "INSERT INTO data VALUES('other','x');");
    EXPECT_EQ(GoogleFound(), "-");
    unlink(Db().c_str());
    Sqlite(Db(), "CREATE TABLE other(a);");
    EXPECT_EQ(GoogleFound(), "-");
    unlink(Db().c_str());
    Sqlite(Db(), table + row("\\\\?\\"));
    EXPECT_EQ(GoogleFound(), "-");
    unlink(Db().c_str());
    WriteFile(Db(), "not a database");
    EXPECT_EQ(GoogleFound(), "-");
    unlink(Db().c_str());

    // The second database is read only when the first is missing.
    const std::string second = Folder("/Second");
    Sqlite(Db("/user_default/sync_config.db"), table + row(second));
    EXPECT_EQ(GoogleFound(), second);
    Sqlite(Db(), table + row(g));
    EXPECT_EQ(GoogleFound(), g);

    // The setting names a folder kept by another tool; it serves when the database does not.
    const std::string rclone = Folder("/gdrive");
    // The settings object is shared by the whole process and is not renewed with the home, so the
    // test sets the value back to a dash at its end.
    RegistrySettings::Instance().googledrivefolder = rclone;
    // A folder from the database goes before the setting, even though both exist.
    EXPECT_EQ(GoogleFound(), g);
    unlink(Db().c_str());
    unlink(Db("/user_default/sync_config.db").c_str());
    EXPECT_EQ(GoogleFound(), rclone);
    RegistrySettings::Instance().googledrivefolder = H("/nowhere");
    EXPECT_EQ(GoogleFound(), "-");
    RegistrySettings::Instance().googledrivefolder = "-";
}

TEST_F(Detection, GoogleDriveLockedDatabaseIsNotFound) {
    const std::string g = Folder("/Google Drive");
    Sqlite(Db(), "CREATE TABLE data(entry_key TEXT, data_value TEXT);"
                 "INSERT INTO data VALUES('local_sync_root_path','" + g + "');");
    Tresora::Platform::CProcess holder;
    Tresora::Platform::CProcess::Options o;
    // The open pipe keeps sqlite3 running, and with it the transaction, until CloseStdin.
    o.pipeStdin = true;
    ASSERT_TRUE(holder.Start({"sqlite3", Db()}, o));
    const std::string flag = H("/locked");
    // sqlite3 runs its input in order, so the flag file appears only after BEGIN EXCLUSIVE has
    // been handled. Waiting for that file avoids a race between taking the lock and the detection.
    const std::string script = "BEGIN EXCLUSIVE;\n.system touch '" + flag + "'\n";
    holder.WriteStdin(script.data(), script.size());
    // Waits at most 2000 times 5 ms, about ten seconds, before the test gives up.
    for (int i = 0; i < 2000 && access(flag.c_str(), F_OK) != 0; ++i) usleep(5000);
    ASSERT_EQ(access(flag.c_str(), F_OK), 0) << "sqlite3 did not take the lock";
    EXPECT_EQ(GoogleFound(), "-");
    holder.CloseStdin();
    // The end of input makes sqlite3 exit, which drops the open transaction and its lock. Waiting
    // for the exit ensures that the next detection meets an unlocked database.
    holder.Wait();
    EXPECT_EQ(GoogleFound(), g);
}

TEST_F(Detection, OneDriveClientConfig) {
    const std::string conf = home->config() + "/onedrive";
    const std::string od = Folder("/OneDrive");
    const std::string cloud = Folder("/Cloud/One \xC3\xA9");
    EXPECT_EQ(OneDriveFound(), "-");  // no client folder: ~/OneDrive alone is not enough
    MakeFolders(conf);
    EXPECT_EQ(OneDriveFound(), od);  // the client's folder without a config file
    struct Case {
        std::string config;
        std::string expected;
    };
    // A commented-out or absent sync_dir falls back to ~/OneDrive. A sync_dir that names a missing
    // folder does not: the last case gives a dash although ~/OneDrive exists. The accepted forms
    // cover a leading tilde, spaces around the entry and a CRLF ending.
    const Case cases[] = {
        {"# sync_dir = \"~/Cloud/One \xC3\xA9\"\n", od},
        {"sync_dir = \"~/Cloud/One \xC3\xA9\"\n", cloud},
        {"  sync_dir=\"" + cloud + "\"  \r\n# x\n", cloud},
        {"skip_dir = \"x\"\n", od},
        {"sync_dir = \"~/nothing\"\n", "-"},
    };
    for (const Case& c : cases) {
        WriteFile(conf + "/config", c.config);
        EXPECT_EQ(OneDriveFound(), c.expected) << c.config;
    }
    // A configured folder that is missing: the setting wins.
    const std::string other = Folder("/elsewhere");
    // The config file still names ~/nothing from the last case, so this folder can come only from
    // the setting.
    RegistrySettings::Instance().onedrivefolder = other;
    EXPECT_EQ(OneDriveFound(), other);
    RegistrySettings::Instance().onedrivefolder = "-";
}

TEST_F(Detection, FailedDetectionKeepsTheFolder) {
    const std::string p = Folder("/Dropbox");
    WriteFile(H("/.dropbox/info.json"), "{\"personal\":{\"path\":\"" + p + "\"}}");
    DropBox d;
    ASSERT_TRUE(d.Detect());
    unlink(H("/.dropbox/info.json").c_str());
    // The return value alone tells whether the client is there now; GetFolder may still give the
    // result of an earlier success.
    EXPECT_FALSE(d.Detect());
    EXPECT_EQ(d.GetFolder(), p);
}

TEST(CloudProviders, ExcludedNamesAndSettings) {
    // Declared before the providers so that they and the settings store work in an empty home,
    // where no client is switched on yet.
    CloudTest::FreshHome home;
    DropBox d;
    DropBoxBusiness b;
    GoogleDrive g;
    OneDrive o;
    EXPECT_FALSE(d.IsExcludedFile("Desktop.ini"));
    EXPECT_FALSE(o.IsExcludedFile("Desktop.ini"));
    EXPECT_TRUE(o.IsExcludedFile("desktop.ini"));
    EXPECT_TRUE(b.IsExcludedFile(".DropBox"));
    EXPECT_FALSE(d.IsExcludedFile(".DropBox"));
    EXPECT_FALSE(g.IsExcludedFile(".DropBox"));
    const CString deep = "/home/u/Dropbox/a/.dropbox.cache/b/c.txt";
    // The excluded folder may stand at any depth of the path. Each provider has its own spelling:
    // .dropbox.cache counts for DropBox and GoogleDrive, while DropBoxBusiness excludes
    // .DropBox.cache and so lets this path through.
    EXPECT_TRUE(d.PathHasExcludedFolder(deep));
    EXPECT_TRUE(g.PathHasExcludedFolder(deep));
    EXPECT_FALSE(b.PathHasExcludedFolder(deep));
    EXPECT_FALSE(o.PathHasExcludedFolder(deep));
    EXPECT_TRUE(d.PathHasExcludedFolder(".dropbox.cache"));
    // A whole path component has to match; the name inside a longer file name does not count.
    EXPECT_FALSE(d.PathHasExcludedFolder("/home/u/Dropbox/notes.dropbox.cache.txt"));
    EXPECT_TRUE(b.IsExcludedFolder(".DropBox.cache"));

    // The on/off setting is read at every call.
    EXPECT_FALSE(g.IsEnabled());
    // Written straight to the store while g already exists, so a value cached at construction
    // would fail the next check. The entry is for googledrive alone and must leave DropBox off.
    ASSERT_TRUE(Tresora::Platform::SettingsStore::ForCurrentUser().Write(
        HKEY_CURRENT_USER, "Software\\Tresora2Pro", "googledrive",
        Tresora::Platform::SettingValue::Dword(1)));
    EXPECT_TRUE(g.IsEnabled());
    EXPECT_FALSE(d.IsEnabled());
}

}  // namespace

/*
 * Drives ImportSession through whole imports of real files in a temporary folder, with a recording
 * host and scripted prompt answers in place of the user interface. The fixture encrypts three
 * files under different passwords and writes a project that lists them beside a plain file and a
 * missing path. A test queues the prompt answers, calls Import once per press of the button and
 * then reads what the host collected. The answers have to be queued before the Import that
 * consumes them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/library/ArchiveWriter.h"
#include "app/library/ImportSession.h"
#include "core/util/TresoraResult.h"
#include "platform/Prompt.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace EngineTest;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::ScriptedPrompt;
namespace fs = std::filesystem;

// Builds each Secret in place from plain text. A braced list of Secret objects would need a copy
// of each one, as initializer_list elements are const.
std::vector<Tresora::Platform::Secret> Secrets(std::initializer_list<const char*> texts) {
    std::vector<Tresora::Platform::Secret> out;
    for (const char* text : texts) out.emplace_back(text);
    return out;
}

class RecordingHost : public ImportHost {
public:
    bool AddFileToFolder(const CString& path, const CString& key) override {
        if (path == refuse) return false;
        added.emplace_back(path, key);
        return true;
    }
    void ShowFolder(const CString& key) override { shown.push_back(key); }
    void GetMasterCredentials(Tresora::Platform::Secret& password, CString& hint) override {
        ++credentialRequests;
        password.Assign(masterPassword);
        hint = "master hint";
    }
    void ShowSummary(const CString& message, const std::vector<ImportRow>& r) override {
        summaries.push_back(message);
        rows = r;
    }
    std::vector<std::pair<CString, CString>> added;
    std::vector<CString> shown, summaries;
    std::vector<ImportRow> rows;
    int credentialRequests = 0;
    CString masterPassword = "master";
    CString refuse;
};

class Import : public ::testing::Test {
protected:
    // The project lists, in this order, a plain file, a missing one, one under the master
    // password, one under a password that some tests supply and one under a password that none of
    // them gives.
    void SetUp() override {
        plain = dir / "plain.txt";
        WriteFile(plain, "plain");
        matching = MakeEncrypted("m.txt", "master");
        old = MakeEncrypted("o.txt", "oldpw");
        other = MakeEncrypted("x.txt", "unknown");
        project = dir / "old.tvf";
        WriteProject({plain, dir / "gone.txt", matching, old, other});
    }
    // Deletes the plaintext after encrypting it, so the folder keeps the container alone: "m.txt"
    // leaves "m.txt.t2p", whose path is returned. A later check lists the whole folder and would
    // see a leftover.
    std::string MakeEncrypted(const std::string& name, const std::string& password) {
        WriteFile(dir / name, "contents of " + name);
        Outcome e = Encrypt(dir / name, password, Aes());
        EXPECT_EQ(e.code, 0);
        fs::remove(dir / name);
        return e.path;
    }
    // Writes the project format that Import reads: a 32-bit count, then that many strings. Each
    // call replaces the whole file.
    void WriteProject(const std::vector<CString>& paths) {
        ArchiveWriter w;
        w.WriteI32(int32_t(paths.size()));
        for (const auto& p : paths) w.WriteString(p);
        WriteFile(project, std::string(w.Bytes().begin(), w.Bytes().end()));
    }
    std::vector<CString> Added() const {
        std::vector<CString> out;
        for (const auto& a : host.added) out.push_back(a.first);
        return out;
    }

    TempDir dir;
    CString plain, matching, old, other, project;
    RecordingHost host;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>(PromptAnswer::Ok);
    // Members are built in order of declaration, so prompt has to stand before scoped, which takes
    // it.
    Tresora::Platform::ScopedPrompt scoped{prompt};
    const FolderTreeModel::FolderList folders{{"K1", "Same"}, {"K2", "Same"}, {"K3", "Other"}};
};

TEST_F(Import, WithoutSingleSignOnFilesGoAsTheyAreToTheSelectedFolder) {
    ImportSession session(host, folders, false);
    EXPECT_EQ(session.Import(project, 0, {}), ImportSession::Outcome::Close);
    EXPECT_EQ(Added(), (std::vector<CString>{plain, matching, old, other}));
    for (const auto& a : host.added) EXPECT_EQ(a.second, "K1");  // not the later "Same"
    EXPECT_EQ(host.shown, std::vector<CString>{"K1"});
    EXPECT_EQ(host.credentialRequests, 0);
    // "gone.txt" does not exist: one failure row, so the summary, not the message.
    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0],
              "4 files were successfully added to your project. 1 files failed to import.");
    ASSERT_EQ(host.rows.size(), 5u);
    EXPECT_EQ(host.rows[4].reason, "File does not exist");
}

TEST_F(Import, PasswordsOverTwoPressesReencryptUnderTheMasterPassword) {
    const std::string otherBefore = ReadFile(other);
    ImportSession session(host, folders, true);
    prompt->Queue(PromptAnswer::Yes);  // enter project passwords
    // The first press has no passwords. The Yes sends the user to the password fields, and nothing
    // is added yet, not even the plain file.
    EXPECT_EQ(session.Import(project, 2, {}), ImportSession::Outcome::FocusPasswords);
    EXPECT_TRUE(host.added.empty());
    EXPECT_EQ(host.credentialRequests, 1);
    ASSERT_EQ(prompt->Count(), 1u);
    // The two are o.txt and x.txt. m.txt already opens with the master password and is not
    // counted.
    EXPECT_NE(prompt->Requests()[0].text.find("contains 2 encrypted files"), std::string::npos);

    prompt->Queue(PromptAnswer::No);  // no other password for the rest
    // "wrong" opens neither file and "oldpw" opens o.txt, which leaves x.txt as the remaining one
    // that the second prompt counts.
    EXPECT_EQ(session.Import(project, 2, Secrets({"wrong", "oldpw"})), ImportSession::Outcome::Close);
    EXPECT_EQ(host.credentialRequests, 2);
    EXPECT_EQ(Added(), (std::vector<CString>{plain, matching, old}));
    for (const auto& a : host.added) EXPECT_EQ(a.second, "K3");

    // The re-encrypted file opens with the master password and its hint; nothing else is
    // left beside it.
    EXPECT_EQ(Decrypt(old, "oldpw").code, -5);
    EXPECT_TRUE(ReadFile(other) == otherBefore);
    // The listing is taken before the successful Decrypt below, because that call writes an output
    // file. It is sorted since directory_iterator gives no fixed order.
    const auto names = [&] {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir.path())) n.push_back(e.path().filename());
        std::sort(n.begin(), n.end());
        return n;
    }();
    EXPECT_EQ(names, (std::vector<std::string>{"m.txt.t2p", "o.txt.t2p", "old.tvf", "plain.txt",
                                               "x.txt.t2p"}));
    Outcome d = Decrypt(old, "master");
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.hint, "master hint");
    EXPECT_EQ(ReadFile(d.path), "contents of o.txt");

    ASSERT_EQ(host.summaries.size(), 1u);
    EXPECT_EQ(host.summaries[0],
              "3 files were successfully added to your project. 2 files failed to import.");
    // Successes come first and failures after them, so gone.txt is row 3 although the project
    // lists it second.
    ASSERT_EQ(host.rows.size(), 5u);
    EXPECT_EQ(host.rows[3].path, dir / "gone.txt");
    EXPECT_EQ(host.rows[4].path, other);
    EXPECT_EQ(host.rows[4].reason, Tresora::Utils::CTresoraResult::getStringResult(-5));
    ASSERT_EQ(prompt->Count(), 2u);
    EXPECT_NE(prompt->Requests()[1].text.find("remaining 1 encrypted files"), std::string::npos);
}

TEST_F(Import, DecliningPasswordsImportsTheMatchingFilesOnly) {
    WriteProject({matching, old});
    ImportSession session(host, folders, true);
    prompt->Queue(PromptAnswer::No);
    // The No does not stop the import: m.txt goes in, o.txt becomes a failure row and the session
    // closes.
    EXPECT_EQ(session.Import(project, 1, {}), ImportSession::Outcome::Close);
    EXPECT_EQ(Added(), std::vector<CString>{matching});
    ASSERT_EQ(host.rows.size(), 2u);
    EXPECT_EQ(host.rows[1].reason, "No password entered");
}

TEST_F(Import, AFileThatCannotBeReencryptedKeepsItsCiphertext) {
    WriteProject({old});
    const std::string before = ReadFile(old);
    // Another program holds the file locked; the user declines to try again.
    CFile locker(old, CFile::modeReadWrite | CFile::shareExclusive);
    ImportSession session(host, folders, true);
    prompt->Queue(PromptAnswer::No);  // do not try to open it again
    prompt->Queue(PromptAnswer::Yes); // another password for the rest
    const auto outcome = session.Import(project, 0, Secrets({"oldpw"}));
    // The password is right, but the locked file is not imported, and the Yes to another password
    // keeps the session open instead of closing it.
    EXPECT_EQ(outcome, ImportSession::Outcome::StayOpen);
    EXPECT_TRUE(session.ClearPasswordList());
    // The lock has to last through Import and be gone before the checks below open the file again.
    locker.Close();
    EXPECT_TRUE(ReadFile(old) == before);
    EXPECT_TRUE(host.added.empty());
    ASSERT_EQ(host.rows.size(), 1u);
    EXPECT_EQ(host.rows[0].reason, Tresora::Utils::CTresoraResult::getStringResult(-20));
    EXPECT_EQ(Decrypt(old, "oldpw").code, 0);
}

TEST_F(Import, RefusalsAndAMissingMasterPassword) {
    ImportSession session(host, folders, true);
    EXPECT_EQ(session.Import(dir / "old.TVF", 0, {}), ImportSession::Outcome::Invalid);
    EXPECT_EQ(session.Import(project, -1, {}), ImportSession::Outcome::Invalid);
    host.masterPassword = "";
    EXPECT_EQ(session.Import(project, 0, {}), ImportSession::Outcome::Stopped);
    EXPECT_TRUE(host.added.empty());
    const auto req = prompt->Requests();
    // Three refused calls, one prompt each; the text of the third is not pinned down.
    ASSERT_EQ(req.size(), 3u);
    EXPECT_EQ(req[0].text, "Please select a valid Tresora 2 Professional project");
    EXPECT_EQ(req[1].text, "Please choose a destination folder.");

    // A damaged project adds nothing.
    WriteFile(project, std::string("\x03\x00\x00\x00\x05/a", 7));
    ImportSession damaged(host, folders, false);
    EXPECT_EQ(damaged.Import(project, 0, {}), ImportSession::Outcome::Stopped);
    EXPECT_TRUE(host.added.empty());
    EXPECT_FALSE(IsValidProjectPath(dir.path() + "/"));
    EXPECT_TRUE(IsValidProjectPath("/x/my.tvf.bak"));
}

}  // namespace

// Edit sessions driven by a scripted editing program: what ends up in the encrypted file,
// what the user is told, and that no plaintext is left unnamed.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "app/operations/EditSession.h"
#include "core/engine/CFileHeader.h"
#include "core/engine/EncryptedFileUtils.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/support/RestoredHooks.h"
#include "tests/support/TempDir.h"

using Tresora::Operations::DocumentedFiles;
using Tresora::Operations::EditLauncher;
using Tresora::Operations::EditSession;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptRequest;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// The editing program: runs a script on the plaintext.
class ScriptedLauncher : public EditLauncher {
public:
    // May be empty, in which case the launcher returns at once and the plaintext stays as it was
    // decrypted.
    std::function<void(const std::string& path)> edit;
    std::string seenPath;
    int launches = 0;
    // Runs the script on the caller's thread, so a return means that the editing is over, and
    // checks inside a script see the session in mid-edit.
    void LaunchAndWait(const CString& path, const CString&) override {
        ++launches;
        seenPath = path;
        if (edit) edit(path);
    }
};

// Records every message and answers through a function of the request.
class ScriptPrompt : public Tresora::Platform::Prompt {
public:
    std::function<PromptAnswer(const PromptRequest&)> answer;
    std::vector<PromptRequest> requests;
    PromptAnswer Show(const PromptRequest& r) override {
        // Recorded before answering, so an answer function that looks at the list finds the
        // current request in it.
        requests.push_back(r);
        return answer ? answer(r) : PromptAnswer::Ok;
    }
};

struct Decrypted {
    int code = 0;
    std::string name, content, hint;
    // Stays -1 when the header cannot be read, which no expected cipher should match.
    int cipher = -1;
};

// Decrypts a copy of a ".t2p" elsewhere and reads what it holds.
Decrypted Open(const std::string& t2p, const std::string& password = "pw") {
    Decrypted d;
    CFile file(t2p, CFile::modeRead);
    Tresora::Security::CFileHeader header;
    if (header.Read(file)) {
        d.cipher = header.GetCipherSettings().GetCipherId();
        d.hint = header.GetHint();
    }
    file.Close();
    // Deleted with everything in it on return, so the content is read into the result first.
    TempDir out;
    fs::copy_file(t2p, out / "copy.t2p");
    auto o = EngineTest::Decrypt(out / "copy.t2p", password);
    d.code = o.code;
    if (o.code == 0) {
        // The copy is called copy.t2p, so a name such as notes.txt can only come from inside the
        // encrypted file.
        d.name = fs::path(o.path).filename();
        d.content = ReadFile(o.path);
    }
    return d;
}

// Gives each test its own documents folder, runtime folder, recording prompt and scripted
// launcher. A test usually makes an encrypted file, sets the launcher's script, calls Run, and
// then checks the file, the messages and what remains in the runtime folder.
class EditSessionTest : public TestSupport::HooksRestored {
protected:
    TempDir docs;
    TempDir runtime;
    std::shared_ptr<ScriptPrompt> prompt = std::make_shared<ScriptPrompt>();
    // Declared after prompt because it is built from it; members are destroyed in reverse order,
    // so the scope ends while the prompt still exists.
    Tresora::Platform::ScopedPrompt scope{prompt};
    ScriptedLauncher launcher;

    // Makes "<name>.t2p" in docs from content.
    std::string MakeEncrypted(const std::string& name, const std::string& content,
                              const std::string& hint = "the hint",
                              const Tresora::Security::CipherSettings& settings = EngineTest::Aes()) {
        WriteFile(docs / name, content);
        auto o = EngineTest::Encrypt(docs / name, "pw", settings, hint);
        EXPECT_EQ(o.code, 0);
        // With the plaintext gone, a test can find the content only in the encrypted file or in
        // what the session writes.
        fs::remove(docs / name);
        return o.path;
    }

    // Each call uses a new session but the same launcher and prompt, so requests and the launch
    // count add up over calls unless a test clears them.
    bool Run(const std::string& t2p, const std::string& password = "pw", bool another = false) {
        EditSession session(nullptr, another);
        // Set before Run so that work folders and records land in the test's own folder, where
        // WorkFolders and RecordsText look.
        session.runtimeFolder = runtime.path();
        session.mutexName = "{test-mutex}";
        bool ok = session.Run(t2p, true, true, Tresora::Platform::Secret(password), launcher);
        // Copied out because the session object ends with this function.
        savedBeside = session.SavedBeside();
        return ok;
    }

    std::vector<std::string> WorkFolders() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(runtime.path()))
            if (e.path().filename().string().rfind("T2P", 0) == 0) out.push_back(e.path());
        return out;
    }
    // No records file reads as empty text, so a session that ended before recording anything
    // passes ExpectNothingLeft too.
    std::string RecordsText() const {
        return fs::exists(runtime / "documented.xml") ? ReadFile(runtime / "documented.xml") : "";
    }
    void ExpectNothingLeft() {
        EXPECT_TRUE(WorkFolders().empty());
        // The records file itself may remain; it just must not hold an entry.
        EXPECT_EQ(RecordsText().find("<process"), std::string::npos) << RecordsText();
    }

    std::string savedBeside;
};

TEST_F(EditSessionTest, SavedEditsGoBackWithHintAndDefaultCipher) {
    struct Case {
        const char* what;
        std::string content;
        std::string hint;
        Tresora::Security::CipherSettings settings;
        std::function<void(const std::string&)> edit;
        std::string expected;
    };
    const std::string text = "first line\nsecond line\n";
    // The Blowfish row shows that saving uses AES whatever the file had before. The last row has
    // 4999 zeros and then a character, 5000 bytes in all, and must be saved without a question;
    // the blank-save test below puts 5000 zeros first and is asked.
    std::vector<Case> cases = {
        {"modified", text, "the hint", EngineTest::Aes(),
         [](const std::string& p) { WriteFile(p, "edited"); }, "edited"},
        {"unchanged", text, "the hint", EngineTest::Aes(), nullptr, text},
        {"empty hint", text, "", EngineTest::Aes(),
         [](const std::string& p) { WriteFile(p, "x"); }, "x"},
        {"Blowfish file", text, "h", EngineTest::Blowfish(),
         [](const std::string& p) { WriteFile(p, "now AES"); }, "now AES"},
        {"zeros then data", text, "h", EngineTest::Aes(),
         [](const std::string& p) { WriteFile(p, std::string(4999, '\0') + "x"); },
         std::string(4999, '\0') + "x"},
    };
    for (const Case& c : cases) {
        std::string t2p = MakeEncrypted("notes.txt", c.content, c.hint, c.settings);
        launcher.edit = c.edit;
        prompt->requests.clear();
        EXPECT_TRUE(Run(t2p)) << c.what;
        // The streamed text is evaluated only when the check fails, and then the list has a first
        // element.
        EXPECT_TRUE(prompt->requests.empty()) << c.what << ": " << prompt->requests[0].text;
        Decrypted d = Open(t2p);
        EXPECT_EQ(d.code, 0) << c.what;
        EXPECT_EQ(d.name, "notes.txt") << c.what;
        EXPECT_EQ(d.content, c.expected) << c.what;
        EXPECT_EQ(d.hint, c.hint) << c.what;
        EXPECT_EQ(d.cipher, Tresora::Security::CipherAES) << c.what;
        EXPECT_EQ(fs::path(launcher.seenPath).filename(), "notes.txt") << c.what;
        // The plaintext lies in a folder of its own directly below the runtime folder.
        EXPECT_EQ(fs::path(launcher.seenPath).parent_path().parent_path(), runtime.path());
        ExpectNothingLeft();
        // Every row uses the same document name, so the file must go before the next row creates
        // it again.
        fs::remove(t2p);
    }
}

TEST_F(EditSessionTest, PlaintextIsPrivateAndRecordedWhileEdited) {
    std::string t2p = MakeEncrypted("a.txt", "abc");
    // The checks run inside the script because the plaintext, its record and the lock exist
    // together only during the edit. A failing ASSERT here leaves just the script, so the edit is
    // not written and the content check after Run fails as well.
    launcher.edit = [&](const std::string& p) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        DocumentedFiles records(runtime.path());
        std::string text = ReadFile(records.Path());
        EXPECT_NE(text.find("path=\"" + p + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("original=\"" + t2p + "\""), std::string::npos) << text;
        // The encrypted file counts as in use.
        EXPECT_TRUE(Tresora::Security::IsFileLocked(t2p));
        WriteFile(p, "changed");
    };
    EXPECT_TRUE(Run(t2p));
    EXPECT_EQ(Open(t2p).content, "changed");
    EXPECT_FALSE(Tresora::Security::IsFileLocked(t2p));
}

TEST_F(EditSessionTest, BlankSaveAsksAndKeepsPreviousVersionByDefault) {
    struct Case {
        std::string saved;
        PromptAnswer answer;
        bool result;
        bool keepsOld;
    };
    // Yes keeps the previous version and makes Run return false; Cancel has the same effect, and
    // only No stores the blank content. The second row shows that data after 5000 leading zeros
    // does not prevent the question.
    for (const Case& c : {Case{"", PromptAnswer::Yes, false, true},
                          Case{std::string(5000, '\0') + "tail", PromptAnswer::Yes, false, true},
                          Case{std::string(6000, '\0'), PromptAnswer::Cancel, false, true},
                          Case{"", PromptAnswer::No, true, false}}) {
        std::string t2p = MakeEncrypted("b.txt", "old text");
        launcher.edit = [&](const std::string& p) { WriteFile(p, c.saved); };
        prompt->requests.clear();
        prompt->answer = [&](const PromptRequest&) { return c.answer; };
        EXPECT_EQ(Run(t2p), c.result);
        ASSERT_EQ(prompt->requests.size(), 1u);
        EXPECT_EQ(prompt->requests[0].buttons, PromptButtons::YesNo);
        // Where the old version is kept, the file must still decrypt to it; after No it must hold
        // exactly the empty save.
        EXPECT_EQ(Open(t2p).content, c.keepsOld ? "old text" : c.saved);
        ExpectNothingLeft();
        fs::remove(t2p);
    }
}

TEST_F(EditSessionTest, FailedReencryptionKeepsPlaintextUntilRetrySucceeds) {
    std::string t2p = MakeEncrypted("c.txt", "old");
    std::string plain;
    // Moves the edit to a side file and leaves a link in its place, so re-encryption fails while
    // the text itself survives.
    launcher.edit = [&](const std::string& p) {
        plain = p;
        WriteFile(p + ".kept", "new text");
        fs::remove(p);
        fs::create_symlink(p + ".kept", p);  // the encryptor refuses a link
    };
    int asked = 0;
    prompt->answer = [&](const PromptRequest& r) {
        EXPECT_EQ(r.buttons, PromptButtons::RetryCancel);
        EXPECT_NE(r.text.find("was unable to re-encrypt"), std::string::npos) << r.text;
        // While the question is shown the plaintext must still be on record, so that it could be
        // found again if the program ended here.
        EXPECT_NE(RecordsText().find(plain), std::string::npos);
        // The first question is answered Retry with the link still in place, so that try fails too
        // and asks again; only the second question puts the real file back.
        if (++asked == 2) {  // fixed before the second try
            // Removes only the link, not the file it points to, which then takes over the name.
            fs::remove(plain);
            fs::rename(plain + ".kept", plain);
        }
        return PromptAnswer::Retry;
    };
    EXPECT_TRUE(Run(t2p));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Open(t2p).content, "new text");
    ExpectNothingLeft();

    // Cancel leaves the edit and its record for recovery.
    launcher.edit = [&](const std::string& p) {
        plain = p;
        WriteFile(p + ".kept", "newer");
        fs::remove(p);
        fs::create_symlink(p + ".kept", p);
    };
    // Replaces the retrying answer; the link is never repaired in this half, so the session has to
    // give up.
    prompt->answer = [](const PromptRequest&) { return PromptAnswer::Cancel; };
    EXPECT_FALSE(Run(t2p));
    EXPECT_EQ(Open(t2p).content, "new text");
    DocumentedFiles records(runtime.path());
    auto offered = records.ReadRecords();
    // Exactly one record: the successful session above must have removed its own.
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].child, plain);
    EXPECT_EQ(offered[0].original, t2p);
    // Read through the side file, which holds the text that the link points to.
    EXPECT_EQ(ReadFile(plain + ".kept"), "newer");
}

// Re-encryption can work here, but the result has no place to go: the document's folder is renamed
// during the edit.
TEST_F(EditSessionTest, CopyBackFailureKeepsEditAndRecord) {
    fs::create_directory(docs / "sub");
    std::string t2p = MakeEncrypted("sub/d.txt", "old");
    std::string plain;
    launcher.edit = [&](const std::string& p) {
        plain = p;
        WriteFile(p, "unsaved edit");
        fs::rename(docs / "sub", docs / "moved");  // the folder is gone; a file has its name
        // A plain file now has the folder's name, so the old path cannot be reached and the folder
        // cannot simply be created again.
        WriteFile(docs / "sub", "");
    };
    EXPECT_FALSE(Run(t2p));
    ASSERT_EQ(prompt->requests.size(), 1u);
    // Searching backwards from position 0 tests for a prefix, so the message may go on after the
    // fixed wording.
    EXPECT_EQ(prompt->requests[0].text.rfind(EditSession::SaveProblemText(t2p), 0), 0u)
        << prompt->requests[0].text;
    EXPECT_EQ(ReadFile(plain), "unsaved edit");
    // The encrypted file moved along with its folder and must still hold the old version.
    EXPECT_EQ(Open(docs / "moved/d.txt.t2p").content, "old");
    DocumentedFiles records(runtime.path());
    auto offered = records.ReadRecords();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].child, plain);
}

TEST_F(EditSessionTest, OriginalChangedMeanwhileStaysAndEditGoesBeside) {
    std::string t2p = MakeEncrypted("e.txt", "old");
    std::string changed;
    launcher.edit = [&](const std::string& p) {
        WriteFile(p, "my edit");
        // Another program that takes no lock rewrites the encrypted file.
        std::string other = MakeEncrypted("other.txt", "their version");
        // Kept as raw bytes, since encrypted files are compared here and not just what they
        // decrypt to.
        changed = ReadFile(other);
        WriteFile(t2p, changed);
    };
    // Saving beside the original counts as success, so the plaintext and its record must be gone
    // afterwards.
    EXPECT_TRUE(Run(t2p));
    EXPECT_EQ(ReadFile(t2p), changed);
    // The number goes between the document's name and the extension: e.txt.t2p leads to
    // e.txt_1.t2p.
    EXPECT_EQ(savedBeside, docs / "e.txt_1.t2p");
    EXPECT_EQ(Open(savedBeside).content, "my edit");
    ASSERT_EQ(prompt->requests.size(), 1u);
    // The user has to learn the new file's name, because the original does not contain the edit.
    EXPECT_NE(prompt->requests[0].text.find(savedBeside), std::string::npos);
    ExpectNothingLeft();
}

TEST_F(EditSessionTest, WrongPasswordEndsBeforeAnyPlaintext) {
    std::string t2p = MakeEncrypted("f.txt", "secret text", "think of blue");
    // Taken before the attempt to show that a failed one does not change a single byte of the
    // file.
    std::string before = ReadFile(t2p);
    EXPECT_FALSE(Run(t2p, "wrong"));
    EXPECT_EQ(launcher.launches, 0);
    ASSERT_EQ(prompt->requests.size(), 1u);
    // The hint can be shown despite the wrong password because it is read from the file's header,
    // which Open above also reads without one.
    EXPECT_EQ(prompt->requests[0].text, "Password incorrect Password hint: think of blue");
    EXPECT_EQ(ReadFile(t2p), before);
    ExpectNothingLeft();
}

TEST_F(EditSessionTest, AlreadyOpenWordings) {
    std::string t2p = MakeEncrypted("g.txt", "x");
    // Holds the file exclusively until the test ends, so both rounds meet the same lock.
    CFile other(t2p, CFile::modeRead | CFile::shareExclusive);
    // The flag changes only the wording of the message; the refusal is the same.
    for (bool another : {false, true}) {
        prompt->requests.clear();
        EXPECT_FALSE(Run(t2p, "pw", another));
        ASSERT_EQ(prompt->requests.size(), 1u);
        EXPECT_EQ(prompt->requests[0].text,
                  another ? "g.txt.t2p is already open for editing by another copy of Tresora 2 "
                            "Professional.\n\nPlease close g.txt.t2p and try again."
                          : "g.txt.t2p is already open for editing by another program and cannot "
                            "be edited.");
        ExpectNothingLeft();
    }
    EXPECT_EQ(launcher.launches, 0);
}

TEST_F(EditSessionTest, ReadOnlyOriginalStaysReadOnly) {
    std::string t2p = MakeEncrypted("h.txt", "old");
    ::chmod(t2p.c_str(), 0440);
    launcher.edit = [](const std::string& p) { WriteFile(p, "new"); };
    EXPECT_TRUE(Run(t2p));
    struct stat st {};
    ASSERT_EQ(::stat(t2p.c_str(), &st), 0);
    // The content was replaced, yet the mode must be the one set before the session and not that
    // of a newly created file.
    EXPECT_EQ(st.st_mode & 07777, 0440u);
    EXPECT_EQ(Open(t2p).content, "new");
}

TEST_F(EditSessionTest, FailuresBeforeEditingTellTheirCause) {
    // Neither session below may get as far as the editor; a launch fails the test by itself.
    launcher.edit = [](const std::string&) { FAIL() << "no editor expected"; };
    EXPECT_FALSE(Run(docs / "missing.t2p"));
    ASSERT_EQ(prompt->requests.size(), 1u);
    EXPECT_NE(prompt->requests[0].text.find("missing.t2p"), std::string::npos);
    ExpectNothingLeft();

    // 3 GB of zeros without a trailer: refused before a byte of it is copied.
    prompt->requests.clear();
    std::string zeros = docs / "zeros.t2p";
    {
        // The inner block ends the life of this file object before the session opens the same
        // path.
        CFile big(zeros, CFile::modeCreate | CFile::modeWrite);
        // Extends the file without writing data, so the test needs no 3 GB of disk on file systems
        // with sparse files. The cast comes before the shift because 3 << 30, which is 3221225472,
        // does not fit a 32-bit int.
        ASSERT_EQ(::ftruncate(big.GetHandle(), off_t(3) << 30), 0);
    }
    EXPECT_FALSE(Run(zeros));
    ASSERT_EQ(prompt->requests.size(), 1u);
    EXPECT_EQ(prompt->requests[0].text,
              "The file could not be opened for editing: " + zeros + " is not an encrypted file.");
    ExpectNothingLeft();
}

}  // namespace

// Every result code of the file engine, each with what stays on disk afterwards.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/engine/EncryptedFileUtils.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/core/engine/LegacyFileWriter.h"
#include "tests/support/TempDir.h"

using namespace EngineTest;
namespace S = Tresora::Security;
using Tresora::Platform::PromptAnswer;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Gives each test its own folder and a recorder that answers No, so an unexpected question cannot
// hold a test up. The tests compare the whole folder listing after a failure, which also catches
// temporary files left behind.
class Codes : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    PromptRecorder prompts;

    std::string MakeEncrypted(const std::string& name, const std::string& data = "data",
                              const std::string& hint = "") {
        WriteFile(dir / name, data);
        Outcome e = Encrypt(dir / name, "secret", Aes(), hint);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_EQ(e.code, 0);
        // The result is ignored, so this works whether or not the engine has already removed the
        // source. Afterwards only the encrypted file remains, and the original name is free for
        // decrypting.
        unlink((dir / name).c_str());
        return e.path;
    }
};

// Removes a folder tree by descriptors, for trees whose paths exceed the platform's limit.
void RemoveTreeAt(int parent, const char* name) {
    // Each step opens one name relative to its parent, so no path grows too long. O_NOFOLLOW keeps
    // the walk from leaving the tree through a symbolic link.
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        // The stream takes over fd, so closedir closes it. It must stay open until the entries are
        // removed, because unlinkat and the recursion work relative to it.
        DIR* d = fdopendir(fd);
        // The names are collected before anything is removed, since deleting entries during
        // readdir can make it miss some.
        std::vector<std::string> entries;
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) entries.push_back(e->d_name);
        // Without AT_REMOVEDIR, unlinkat refuses a folder, and that failure is what sends the
        // entry into the recursion.
        for (const std::string& e : entries)
            if (unlinkat(fd, e.c_str(), 0) != 0) RemoveTreeAt(fd, e.c_str());
        closedir(d);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Runs body in a child that dropped root; its result code comes back.
int RunUnprivileged(const std::function<int()>& body) {
    // Captures nothing, so that it can serve as a plain function pointer; the body travels through
    // the void pointer instead.
    auto call = [](void* p) { return (*static_cast<const std::function<int()>*>(p))() & 0xFF; };
    int status = TestSupport::RunAsUnprivileged(call, const_cast<std::function<int()>*>(&body));
    // Only the low 8 bits come back, so the sign has to be restored: -12 arrives as 244 and
    // becomes -12 again. Codes must therefore lie between -128 and 127. Changes that body makes to
    // variables stay in the child.
    return int(int8_t(status));
}

}  // namespace

// The combined values fix which bit wins: 0x10 overrides each of the others, 0x01 overrides 0x04,
// and 0x04 overrides 0x08. 0x02 lifts the refusal of 0x04, so 0x06 gives 0 where 0x04 alone gives
// -7.
TEST(AttributeVerdict, Table) {
    struct Case { uint8_t attribute; int result; };
    const Case cases[] = {
        {0x00, 0},   {0x01, 8},   {0x02, 0},  {0x04, -7},  {0x08, -13}, {0x06, 0},
        {0x05, 8},   {0x0C, -7},  {0x10, -9}, {0x11, -9},  {0x12, -9},  {0x14, -9},
        {0x18, -9},
    };
    // The cast makes a failure print a number, since a uint8_t would be printed as a character.
    for (const Case& c : cases) EXPECT_EQ(S::ResultFromAttributes(c.attribute), c.result) << int(c.attribute);
}

// A link is refused for itself although its target is a regular file. Nothing writes to the fifo,
// so an ordinary blocking open for reading would hang here instead of returning -7.
TEST_F(Codes, NotARegularFile) {
    WriteFile(dir / "target", "target data");
    std::filesystem::create_symlink(dir / "target", dir / "link");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(Encrypt(dir / "link").code, -7);
    EXPECT_EQ(Encrypt(dir / "fifo").code, -7);
    EXPECT_EQ(Encrypt(dir / "folder").code, -9);
    EXPECT_EQ(Encrypt(dir / "missing").code, -10);
    EXPECT_EQ(Decrypt(dir / "link").code, -7);
    EXPECT_EQ(Decrypt(dir / "fifo").code, -7);
    EXPECT_EQ(Decrypt(dir / "folder").code, -9);
    EXPECT_EQ(Decrypt(dir / "missing").code, -10);
    EXPECT_EQ(ReadFile(dir / "target"), "target data");
    // Also shows that asking for the missing file did not create it.
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"fifo", "folder", "link", "target"}));
    // A hidden file is processed.
    WriteFile(dir / ".hidden", "h");
    EXPECT_EQ(Encrypt(dir / ".hidden").code, 0);
}

TEST_F(Codes, AlreadyEncryptedAndNotEncrypted) {
    std::string t2p = MakeEncrypted("a.txt");
    const std::string before = ReadFile(t2p);
    EXPECT_EQ(Encrypt(t2p).code, -3);
    // The contents are compared as well, because a listing would not reveal a file rewritten in
    // place.
    EXPECT_EQ(ReadFile(t2p), before);
    WriteFile(dir / "plain.txt", "plain");
    EXPECT_EQ(Decrypt(dir / "plain.txt").code, -4);
    EXPECT_EQ(ReadFile(dir / "plain.txt"), "plain");
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.txt.t2p", "plain.txt"}));
}

TEST_F(Codes, WrongPasswordReturnsTheHint) {
    std::string t2p = MakeEncrypted("a.txt", "data", "think of the sea");
    Outcome d = Decrypt(t2p, "wrong");
    EXPECT_EQ(d.code, -5);
    // Decrypt passes in an empty hint, so this text can only have come from the file, and it is
    // delivered although the password was wrong. The path stays that of the encrypted file.
    EXPECT_EQ(d.hint, "think of the sea");
    EXPECT_EQ(d.path, t2p);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.txt.t2p"});
}

TEST_F(Codes, ExistingOriginalName) {
    std::string t2p = MakeEncrypted("report.docx", "secret text");
    WriteFile(dir / "report.docx", "other");
    // With failIfExists a taken name ends the run with -8 and keeps the encrypted file, which the
    // second call below then uses.
    Outcome failing = Decrypt(t2p, "secret", false, [](S::FileCipher& c) { c.failIfExists = true; });
    EXPECT_EQ(failing.code, -8);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"report.docx", "report.docx.t2p"}));
    Outcome numbered = Decrypt(t2p);
    // Here -14 reports a success under another name: the number goes before the extension, the new
    // path comes back, and the encrypted file is gone.
    EXPECT_EQ(numbered.code, -14);
    EXPECT_EQ(numbered.path, dir / "report_1.docx");
    EXPECT_EQ(ReadFile(numbered.path), "secret text");
    EXPECT_EQ(ReadFile(dir / "report.docx"), "other");
    EXPECT_FALSE(std::filesystem::exists(t2p));
}

// Takes a.txt and each numbered name from a_1.txt to a_4999.txt, so the decrypted file has nowhere
// to go. The listing then holds these 5000 files and the encrypted one; one more would be a
// leftover temporary file.
TEST_F(Codes, FinalMoveImpossible) {
    std::string t2p = MakeEncrypted("a.txt", "text");
    WriteFile(dir / "a.txt", "");
    for (int n = 1; n <= 4999; ++n) WriteFile(dir / ("a_" + std::to_string(n) + ".txt"), "");
    Outcome d = Decrypt(t2p);
    EXPECT_EQ(d.code, 99);
    ASSERT_EQ(prompts.prompt->Count(), 1u);
    // The message names the original target, not the last numbered name tried.
    EXPECT_EQ(prompts.prompt->Requests()[0].text,
              "Unable to write to file " + dir / "a.txt" +
                  " please make sure this file is not opened in another process or delete this "
                  "file then try again");
    EXPECT_EQ(prompts.prompt->Requests()[0].title, "Tresora 2");
    EXPECT_TRUE(std::filesystem::exists(t2p));
    EXPECT_EQ(ListFolder(dir.path()).size(), 5001u) << "no plaintext left behind";
    EXPECT_EQ(ReadFile(dir / "a.txt"), "");
}

TEST_F(Codes, OutputCannotBeCreated) {
    WriteFile(dir / "a.txt", "x");
    WriteFile(dir / "not-a-folder", "");
    // The destination is a regular file here, and for decrypting below it is a folder beneath that
    // file, so neither can receive an output. The listing shows that both sources survive.
    EXPECT_EQ(Encrypt(dir / "a.txt", "secret", Aes(), "", {}, dir / "not-a-folder").code, -11);
    std::string t2p = MakeEncrypted("b.txt");
    EXPECT_EQ(Decrypt(t2p, "secret", false, {}, dir / "not-a-folder/sub").code, -11);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.txt", "b.txt.t2p", "not-a-folder"}));
}

TEST_F(Codes, HintLongerThanTheReaderTakesIsRefused) {
    WriteFile(dir / "a.txt", "x");
    EXPECT_EQ(Encrypt(dir / "a.txt", "secret", Aes(), std::string(512, 'h')).code, -15);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.txt"});
    // 511 characters is the longest hint accepted. Reading it back in full shows that it is stored
    // without being cut, while the 512 above leave no output at all.
    Outcome ok = Encrypt(dir / "a.txt", "secret", Aes(), std::string(511, 'h'));
    ASSERT_EQ(ok.code, 0);
    EXPECT_EQ(S::ReadPasswordHint(ok.path), std::string(511, 'h'));
}

TEST_F(Codes, WrittenFileWithoutItsTag) {
    // The contents step reports -25 when the written file does not end in its tag (here the
    // trailer is cut off behind its back); the file step reports it as -15 and keeps nothing.
    struct Spy : S::FileEncryptor {
        using FileEncryptor::FileEncryptor;
        // Starts at 1, a value the test does not expect, so a contents step that was never called
        // would show up.
        int contents = 1;
        int ProcessContents(CString& hint) override {
            return contents = FileEncryptor::ProcessContents(hint);
        }
    };
    WriteFile(dir / "a.txt", "plain");
    CFile file;
    Spy engine(&file, false, "secret", Aes());
    engine.stageHook = [](S::FileCipher::Stage s, CFile* out) {
        // Taking off one byte is enough to leave the tag incomplete.
        if (s == S::FileCipher::Stage::ContentsWritten) out->SetLength(out->GetLength() - 1);
    };
    std::string path = dir / "a.txt", hint;
    EXPECT_EQ(engine.ProcessFile(path, hint, false, ""), -15);
    EXPECT_EQ(engine.contents, -25);
    EXPECT_EQ(path, dir / "a.txt");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(ReadFile(dir / "a.txt"), "plain");
}

TEST_F(Codes, SourceChangedWhileRead) {
    // Changes the source from inside the engine's own progress call, which puts the change in the
    // middle of the run without a second thread. The done flag limits it to one change.
    struct Writer : Tresora::UI::ProgressItem {
        std::string path;
        bool grow = true;
        bool done = false;
        void StepIt() override {
            if (done) return;
            done = true;
            // With grow the byte is appended and the length changes. Otherwise it replaces the
            // first byte and the length stays the same, so comparing sizes alone would not notice
            // it.
            int fd = open(path.c_str(), O_WRONLY | (grow ? O_APPEND : 0));
            ASSERT_EQ(write(fd, "!", 1), 1);
            close(fd);
        }
        void Show(int) override {}
        void SetPos(int) override {}
        void SetRange(int, int) override {}
        void SetStep(int) override {}
        void SetLabelText(CString) override {}
    };
    for (bool grow : {true, false}) {
        SCOPED_TRACE(grow);
        // 12 MiB, because the file has to be large enough for a progress step to come before
        // reading has finished.
        const std::string data = Pattern(12 << 20);
        WriteFile(dir / "big", data);
        Writer w;
        w.path = dir / "big";
        w.grow = grow;
        Outcome e = Encrypt(dir / "big", "secret", Aes(), "", [&](S::FileCipher& c) { c.progress = &w; });
        EXPECT_EQ(e.code, -15);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"big"});
        // The first byte is left out because the overwriting case turns it into "!". The rest must
        // be the test's own data, plus the appended "!" when the file grew.
        EXPECT_EQ(ReadFile(dir / "big").substr(1), grow ? data.substr(1) + "!" : data.substr(1));
    }
}

TEST_F(Codes, LockedByAnotherProgram) {
    WriteFile(dir / "a.txt", "x");
    std::string t2p = MakeEncrypted("b.txt");
    for (const std::string& path : {dir / "a.txt", t2p}) {
        const bool decrypt = path == t2p;
        SCOPED_TRACE(path);
        // Lives for one round of the loop, so its lock is gone before the next file and before the
        // shared case at the end.
        CFile holder(path, CFile::modeReadWrite | CFile::shareExclusive);
        PromptRecorder local;
        // Two queued Yes answers are followed by the recorder's default No. That makes three
        // questions, and the No ends the run with -20.
        local.prompt->Queue(PromptAnswer::Yes);
        local.prompt->Queue(PromptAnswer::Yes);
        Outcome o = decrypt ? Decrypt(path) : Encrypt(path);
        EXPECT_EQ(o.code, -20);
        ASSERT_EQ(local.prompt->Count(), 3u) << "asked again after each Yes";
        const auto r = local.prompt->Requests()[0];
        EXPECT_EQ(r.title, "Error");
        EXPECT_EQ(r.icon, Tresora::Platform::PromptIcon::Error);
        EXPECT_EQ(r.buttons, Tresora::Platform::PromptButtons::YesNo);
        EXPECT_EQ(r.text, path + " is locked for editing by another process or person.\n\nTo continue " +
                              (decrypt ? "decrypting" : "encrypting") +
                              " this file you must unlock it then try again.\nWould you like to try "
                              "and open this file again?\n\n note: If you choose No then this file "
                              "will not be " + (decrypt ? "decrypted" : "encrypted") + ". ");
    }
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.txt", "b.txt.t2p"}));
    // A shared holder does not stop the engine.
    CFile reader(dir / "a.txt", CFile::modeRead | CFile::shareDenyWrite);
    // The reader denies others only writing, so the engine can still open the file to read it.
    EXPECT_EQ(Encrypt(dir / "a.txt").code, 0);
}

TEST_F(Codes, NewerFormatVersion) {
    LegacyFile f;
    f.password = "secret";
    f.plaintext = "future";
    // Only the number in the trailer says 7; the layout is that of version 6. The refusal
    // therefore rests on the version field and not on contents that fail to decrypt.
    f.versionField = 7;
    WriteFile(dir / "f.t2p", BuildEncryptedFile(f));
    EXPECT_EQ(Decrypt(dir / "f.t2p").code, -21);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"f.t2p"});
}

TEST_F(Codes, ContentsThatDoNotAddUp) {
    struct Case { const char* what; LegacyFile file; int code; };
    // The base text has 20 bytes and gets 12 of padding, so its body is 32 bytes long and the size
    // and pad fields must add up to that.
    LegacyFile base;
    base.password = "secret";
    base.plaintext = "twenty bytes of text";
    base.name = "out.txt";
    LegacyFile pad = base;
    // 20 + 3 is 23, not 32.
    pad.padField = 3;
    LegacyFile size = base;
    // 200 + 12 is 212, far more than the body holds.
    size.sizeField = 200;
    LegacyFile negative = base;
    // -12 + 44 is 32, so the sum matches the body and only a check of the range of each field can
    // refuse it.
    negative.sizeField = -12;
    negative.padField = 44;
    LegacyFile tagged = base;
    // All the fields are right here. The decrypted text itself ends in the tag, so the result
    // would look like an encrypted file, and it has a code of its own.
    tagged.plaintext = "looks encrypted<tkk>";
    std::vector<Case> cases = {{"pad", pad, -29},
                               {"size", size, -29},
                               {"negative", negative, -29},
                               {"tag", tagged, -26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "f.t2p", BuildEncryptedFile(c.file));
        EXPECT_EQ(Decrypt(dir / "f.t2p").code, c.code);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"f.t2p"});
    }
    // A body that is not a whole number of blocks.
    WriteFile(dir / "f.t2p", "abc" + BuildEncryptedFile(base));
    // The trailer's length is counted from the end, so it is still found, but the body is now 35
    // bytes, 3 more than two blocks of 16.
    EXPECT_EQ(Decrypt(dir / "f.t2p").code, -16);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"f.t2p"});
}

TEST_F(Codes, PathBeyondThePlatformLimit) {
    // Folders nested beyond PATH_MAX, made one step at a time.
    std::string path = dir.path();
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string part(200, 'd');
    // Each round adds 201 characters to path, but the folder is made by its short name relative to
    // fd, as a call with the whole path would fail. At the end fd stands for the deepest folder.
    while (path.size() < 4200) {
        ASSERT_EQ(mkdirat(fd, part.c_str(), 0700), 0);
        int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        path += "/" + part;
    }
    LegacyFile f;
    f.password = "secret";
    std::string data = BuildEncryptedFile(f);
    // Written through the descriptor for the same reason; only the engine is given the full path.
    int out = openat(fd, "deep.t2p", O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(write(out, data.data(), data.size()), ssize_t(data.size()));
    close(out);
    close(fd);
    EXPECT_EQ(Decrypt(path + "/deep.t2p").code, -28);
    // The name is absolute, so AT_FDCWD has no influence. The listing after it confirms that the
    // whole chain is gone.
    RemoveTreeAt(AT_FDCWD, (dir / part).c_str());
    EXPECT_TRUE(ListFolder(dir.path()).empty());
}

TEST_F(Codes, ReadOnlyThatCannotBeCleared) {
    // A user who owns the file could clear its read-only mode, so the case needs a file owned by
    // root and a child that is not root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file the child does not own";
    // Opens the folder to the child, so that the file's own mode is the only obstacle and the code
    // is -12 rather than one for a denied folder.
    chmod(dir.path().c_str(), 0777);
    WriteFile(dir / "ro.txt", "read only");
    chmod((dir / "ro.txt").c_str(), 0444);
    CFile file;
    S::FileEncryptor engine(&file, false, "secret", Aes());
    int code = RunUnprivileged([&] {
        std::string path = dir / "ro.txt", hint;
        return engine.ProcessFile(path, hint, false, "");
    });
    EXPECT_EQ(code, -12);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"ro.txt"});
}

TEST_F(Codes, AccessDenied) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up files the child may not write";
    std::string t2p = MakeEncrypted("b.txt");
    WriteFile(dir / "a.txt", "x");
    WriteFile(dir / "private.txt", "x");
    // These two files are open to everyone, so their -17 can only come from the folder, where the
    // child may look up names but not create any. private.txt is closed to the child itself.
    chmod((dir / "a.txt").c_str(), 0666);
    chmod(t2p.c_str(), 0666);
    chmod((dir / "private.txt").c_str(), 0600);
    chmod(dir.path().c_str(), 0555);  // no new files in the folder
    CFile file;
    S::FileEncryptor encryptor(&file, false, "secret", Aes());
    S::FileDecryptor decryptor(&file, 0, "secret");
    auto run = [&](S::FileCipher& engine, const std::string& p) {
        return RunUnprivileged([&] {
            // ProcessFile may change its path argument, so each run works on a copy.
            std::string path = p, hint;
            return engine.ProcessFile(path, hint, false, "");
        });
    };
    EXPECT_EQ(run(encryptor, dir / "a.txt"), -17) << "no output in the folder";
    EXPECT_EQ(run(decryptor, t2p), -17);
    EXPECT_EQ(run(encryptor, dir / "private.txt"), -17) << "the source cannot be opened";
    // Gives the folder its write permission back, so that it can be emptied after the test.
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.txt", "b.txt.t2p", "private.txt"}));
}

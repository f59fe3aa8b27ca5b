// The shared password cache block: its layout read back with Python's struct, its use from
// other processes, crafted contents, and the files it refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/protect/CSharedStruct.h"
#include "platform/SharedBlock.h"
#include "tests/support/TempDir.h"

namespace {

using Tresora::Platform::kSharedBlockSize;
using Tresora::Platform::Secret;

// Reads the raw block, so the tests compare stored bytes and not what CSharedStruct reports about
// them.
std::string FileBytes(const std::string& path) { return TestSupport::ReadFile(path); }

// Python's view of the block: "<file size> <length> <hint>".
std::string PythonView(const std::string& path) {
    // The script reads the length as a little-endian signed 32-bit integer at offset 1024 and the
    // hint from 1028 up to its first zero byte. The path goes to the shell in single quotes, so it
    // must not contain one itself.
    const std::string command =
        "python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
        "n=struct.unpack_from('<i',d,1024)[0]; h=d[1028:].split(b'\\\\0')[0]; "
        "print(len(d), n, h.decode())\" '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char out[4096] = {};
    const size_t n = fread(out, 1, sizeof out - 1, pipe);
    pclose(pipe);
    std::string text(out, n);
    // Python's print ends with a newline. Only that is dropped, so a block with an empty hint
    // still ends in a space, as in "2052 0 ".
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Patches only the length field of an existing block, low byte first, and leaves the protected
// bytes and the hint alone. A length of 1025 (0x401) is written as 01 04 00 00, and -1 as four FF
// bytes. A failed ASSERT here returns from this helper, not from the calling test.
void WriteLength(const std::string& path, int32_t length) {
    const int fd = open(path.c_str(), O_WRONLY);
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) b[i] = (unsigned char)(uint32_t(length) >> (8 * i));
    ASSERT_EQ(pwrite(fd, b, 4, 1024), 4);
    close(fd);
}

TEST(SharedBlock, LivesInTheSessionRuntimeFolderOnly) {
    const std::string path = Tresora::Platform::SharedBlockPath();
    EXPECT_EQ(path, std::string(getenv("XDG_RUNTIME_DIR")) + "/Tresora2Pro/Tresora2SharedProcess1");
    // Copied into a string before unsetenv, because the pointer from getenv need not stay valid
    // afterwards. The last line restores the variable for later tests in the same process.
    const std::string saved = getenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(Tresora::Platform::SharedBlockPath(), "");
    CSharedStruct block;
    // Without a runtime folder Write still succeeds, but the password stays with this object: the
    // new CSharedStruct below finds nothing.
    EXPECT_TRUE(block.Write("private-password", "h"));
    EXPECT_FALSE(block.LastUsedSharedBlock());
    Secret password;
    CString hint;
    EXPECT_FALSE(CSharedStruct().Read(password, hint));
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(SharedBlock, FreshIsEmptyAndWriteReadsBackInAnotherProcess) {
    TestSupport::TempDir dir;
    const std::string path = dir / "block";
    // Both start non-empty, so the checks below prove that a failed Read clears its outputs and
    // does not merely leave them untouched.
    Secret password("x");
    CString hint = "y";
    EXPECT_FALSE(CSharedStruct(path).Read(password, hint));
    EXPECT_EQ(password.View(), "");
    EXPECT_EQ(hint, "");
    // The failed Read above has already created the file at full size, zero-filled, with access
    // for the owner alone.
    EXPECT_EQ(PythonView(path), "2052 0 ");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CSharedStruct writer(path);
    ASSERT_TRUE(writer.Write("Sommer2024!", "the summer one"));
    EXPECT_TRUE(writer.LastUsedSharedBlock());
    const std::string view = PythonView(path);
    EXPECT_EQ(view.substr(0, 5), "2052 ");
    // The view starts with the five characters "2052 ", so stoi begins at the length and stops at
    // the next space. The hint has spaces of its own, hence the search from position 5 for the
    // separator in front of it.
    const int length = std::stoi(view.substr(5));
    EXPECT_GT(length, 16);
    EXPECT_LE(length, 1024);
    EXPECT_EQ(view.substr(view.find(' ', 5) + 1), "the summer one");
    // The password is not in the block in clear.
    EXPECT_EQ(FileBytes(path).find("Sommer2024!"), std::string::npos);

    // The child builds its own object from the path, so it can learn the password only through the
    // file. It leaves with _exit, which runs no destructors and so keeps the parent's TempDir in
    // place.
    const pid_t child = fork();
    if (child == 0) {
        Secret p;
        CString h;
        const bool ok = CSharedStruct(path).Read(p, h);
        _exit(ok && p.View() == "Sommer2024!" && h == "the summer one" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SharedBlock, HintsAreCutOnACharacterAndLongBlobsStoreNothing) {
    TestSupport::TempDir dir;
    const std::string path = dir / "block";
    CSharedStruct block(path);
    Secret password;
    CString hint;
    // The hint field runs from offset 1028 to 2052, which is 1024 bytes: 1023 characters and the
    // closing zero fill it exactly.
    ASSERT_TRUE(block.Write("password1", CString(1023, 'h')));
    ASSERT_TRUE(block.Read(password, hint));
    EXPECT_EQ(hint, CString(1023, 'h'));
    // 1500 bytes of two-byte characters: cut to 1022 bytes, never inside a character.
    CString wide;
    for (int i = 0; i < 750; ++i) wide += "\xc3\xa9";
    // A cut at 1023 bytes would keep half of the 512th character, so 511 whole ones remain, 1022
    // bytes.
    ASSERT_TRUE(block.Write("password2", wide));
    ASSERT_TRUE(block.Read(password, hint));
    EXPECT_EQ(hint, wide.substr(0, 1022));
    const std::string before = FileBytes(path);
    // The protected form of this password does not fit in front of the length field at 1024. The
    // refusal must come before anything is written, since the previous password and hint still
    // have to read back.
    EXPECT_FALSE(block.Write(CString(1000, 'p'), "too long"));
    EXPECT_EQ(FileBytes(path), before);
    ASSERT_TRUE(block.Read(password, hint));
    EXPECT_EQ(password.View(), "password2");
}

TEST(SharedBlock, CraftedLengthsReadEmpty) {
    TestSupport::TempDir dir;
    const std::string path = dir / "block";
    ASSERT_TRUE(CSharedStruct(path).Write("password1", "hint"));
    // 0 is the empty state, -1 is negative, 1025 is one more than the field holds and 100000 lies
    // beyond the file. 5 is in range but cuts the protected bytes short, so they no longer open.
    for (int32_t length : {0, -1, 1025, 100000, 5}) {
        WriteLength(path, length);
        Secret password("x");
        CString hint = "y";
        EXPECT_FALSE(CSharedStruct(path).Read(password, hint)) << length;
        EXPECT_EQ(password.View(), "");
        EXPECT_EQ(hint, "");
    }
}

TEST(SharedBlock, ClearZeroesEveryByteAndKeepsTheFile) {
    TestSupport::TempDir dir;
    const std::string path = dir / "block";
    ASSERT_TRUE(CSharedStruct(path).Write("password1", "a long hint that stays behind"));
    CSharedStruct(path).Clear();
    // Compares the whole block, so hint bytes left behind a leading zero would show up too.
    EXPECT_EQ(FileBytes(path), std::string(kSharedBlockSize, '\0'));
}

// Each case prepares a file that breaks one condition. Write then still reports success but keeps
// the password in the object, Clear must not touch the file, and a second object must find
// nothing.
TEST(SharedBlock, UnsafeFilesAreRefusedAndLeftAlone) {
    TestSupport::TempDir dir;
    struct Case {
        const char* name;
        void (*prepare)(const std::string& path, const std::string& folder);
    };
    const Case cases[] = {
        {"mode 0644",
         [](const std::string& p, const std::string&) {
             TestSupport::WriteFile(p, std::string(2052, 'a'));
             chmod(p.c_str(), 0644);
         }},
        {"wrong size",
         [](const std::string& p, const std::string&) {
             TestSupport::WriteFile(p, std::string(100, 'a'));
             chmod(p.c_str(), 0600);
         }},
        {"another owner",
         [](const std::string& p, const std::string&) {
             TestSupport::WriteFile(p, std::string(2052, 'a'));
             chmod(p.c_str(), 0600);
             if (geteuid() == 0) (void)!chown(p.c_str(), 65534, 65534);
         }},
        {"symbolic link",
         [](const std::string& p, const std::string& folder) {
             TestSupport::WriteFile(folder + "/target", std::string(2052, 'a'));
             chmod((folder + "/target").c_str(), 0600);
             (void)!symlink((folder + "/target").c_str(), p.c_str());
         }},
    };
    for (const Case& c : cases) {
        // Only root can give a file away. Without the chown this file would meet every condition
        // and the block would be used.
        if (std::string(c.name) == "another owner" && geteuid() != 0) continue;
        const std::string path = dir / c.name;
        c.prepare(path, dir.path());
        // Reading follows the symbolic link, so in that case this is the content of the target,
        // and the comparison at the end shows that nothing was written through the link.
        const std::string before = FileBytes(path);
        CSharedStruct block(path);
        EXPECT_TRUE(block.Write("password1", "hint"));
        EXPECT_FALSE(block.LastUsedSharedBlock()) << c.name;
        block.Clear();
        Secret password;
        CString hint;
        EXPECT_FALSE(CSharedStruct(path).Read(password, hint)) << c.name;
        EXPECT_EQ(FileBytes(path), before) << c.name;
    }
}

TEST(SharedBlock, ConcurrentWritersAndReadersNeverSeeATornPair) {
    TestSupport::TempDir dir;
    const std::string path = dir / "block";
    // Seeds the block before any reader starts, so a failed Read in a reader is always an error
    // and never just an empty block.
    ASSERT_TRUE(CSharedStruct(path).Write("password-0", "hint-0"));
    std::vector<pid_t> children;
    for (int w = 0; w < 3; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < 60; ++i) {
                // Gives every write its own number: 0 to 59, 1000 to 1059 and 2000 to 2059 for the
                // three writers. A mixed pair therefore cannot match by chance.
                const std::string n = std::to_string(w * 1000 + i);
                CSharedStruct(path).Write("password-" + n, "hint-" + n);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (int r = 0; r < 3; ++r) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < 100; ++i) {
                Secret p;
                CString h;
                if (!CSharedStruct(path).Read(p, h)) _exit(2);
                // Skips "password-" (9 characters) and "hint-" (5), so "password-2059" with
                // "hint-2059" compares "2059" with "2059". Exit code 1 means a torn pair, 2 a
                // failed read.
                if (p.View().substr(9) != h.substr(5)) _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    }
}

}  // namespace

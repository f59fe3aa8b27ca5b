// Encryption in memory writes exactly the engine's file bytes and reads the engine's files.
#include <gtest/gtest.h>

#include <cstring>

#include "core/crypto/InitVector.h"
#include "core/engine/EncryptBuffer.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace EngineTest;
using Tresora::Security::DecryptBuffer;
using Tresora::Security::EncryptBuffer;
using Tresora::Security::InitVector;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// Every new vector is the same known one while the object lives.
struct KnownVector {
    InitVector::Source previous = InitVector::SetSource([](unsigned char b[16]) {
        for (int i = 0; i < 16; ++i) b[i] = (unsigned char)(0xA0 + i);
    });
    ~KnownVector() { InitVector::SetSource(previous); }
};

TEST(EncryptBufferTest, WritesTheEnginesBytesAndReadsThemBack) {
    KnownVector fixed;
    struct Case {
        size_t size;
        CipherSettings settings;
        std::string hint;
    } cases[] = {{0, Aes(), ""}, {15, Aes(), "my hint"}, {16, Blowfish(), ""},
                 {17, Aes(), "h\xc3\xa9"}, {70000, Blowfish(), "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        const std::string plain = Pattern(c.size, unsigned(c.size) + 3);
        const std::string path = dir / "T2_SecureNotes.t2n";
        WriteFile(path, plain);
        Outcome o = Encrypt(path, "pass word", c.settings, c.hint);
        ASSERT_EQ(o.code, 0);
        const std::string fromFile = ReadFile(o.path);

        std::string fromBuffer;
        ASSERT_EQ(EncryptBuffer(plain, "T2_SecureNotes.t2n", "pass word", c.hint, c.settings,
                                fromBuffer),
                  0);
        EXPECT_TRUE(fromBuffer == fromFile);

        std::string back, hint, name;
        ASSERT_EQ(DecryptBuffer(fromFile, "pass word", back, hint, name), 0);
        EXPECT_TRUE(back == plain);
        EXPECT_EQ(hint, c.hint);
        EXPECT_EQ(name, "T2_SecureNotes.t2n");
    }
}

TEST(EncryptBufferTest, RefusalsGiveTheEnginesCodes) {
    std::string enc;
    ASSERT_EQ(EncryptBuffer("secret text", "a.txt", "right", "the hint", Aes(), enc), 0);
    std::string plain = "untouched", hint, name;
    EXPECT_EQ(DecryptBuffer(enc, "wrong", plain, hint, name), -5);
    EXPECT_EQ(plain, "untouched");
    EXPECT_EQ(hint, "the hint");
    EXPECT_EQ(DecryptBuffer("plain bytes", "right", plain, hint, name), -4);
    EXPECT_EQ(DecryptBuffer("", "right", plain, hint, name), -4);

    // A body cut short by one block no longer matches its size and pad count.
    std::string cut = enc.substr(16);
    EXPECT_NE(DecryptBuffer(cut, "right", plain, hint, name), 0);
    EXPECT_EQ(plain, "untouched");
    // A newer format version is refused.
    std::string newer = enc;
    size_t v = newer.find(",6,1,2,32,0,");
    ASSERT_NE(v, std::string::npos);
    newer[v + 1] = '7';
    EXPECT_EQ(DecryptBuffer(newer, "right", plain, hint, name), -21);
    // A hint too long for the trailer is refused before anything is made.
    EXPECT_EQ(EncryptBuffer("x", "a", "right", std::string(600, 'h'), Aes(), enc), -15);
}

TEST(EncryptBufferTest, OpensAFileKeyedWithTheWindowsFormOfThePassword) {
    TempDir dir;
    const std::string path = dir / "note.txt";
    WriteFile(path, "made on Windows");
    // "pässwörd" as Windows-1252 bytes, as the Windows version derived its key.
    Outcome o = Encrypt(path, "p\xe4ssw\xf6rd");
    ASSERT_EQ(o.code, 0);
    std::string plain, hint, name;
    EXPECT_EQ(DecryptBuffer(ReadFile(o.path), "p\xc3\xa4ssw\xc3\xb6rd", plain, hint, name), 0);
    EXPECT_EQ(plain, "made on Windows");
    EXPECT_EQ(name, "note.txt");
}

}  // namespace

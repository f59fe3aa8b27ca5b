// Data protection: HMAC-SHA-256 against RFC 4231 and OpenSSL, the blob format against
// OpenSSL, tamper detection, the key file, and blobs crossing processes and users.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/protect/DataProtection.h"
#include "core/protect/HmacSha256.h"
#include "platform/Process.h"
#include "platform/Random.h"
#include "platform/RuntimeFolder.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Security;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// The high half of each byte comes first, as in the published vectors: 0xb0 becomes "b0".
std::string Hex(const unsigned char* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s.push_back(d[p[i] >> 4]);
        s.push_back(d[p[i] & 15]);
    }
    return s;
}

std::string KeyPath() {
    return Tresora::Platform::PrivateRuntimePath(DataProtectionKeyName);
}

DataBlob Protect(const std::string& text) {
    DataBlob blob;
    EXPECT_TRUE(ProtectData(text, blob));
    return blob;
}

// The text is copied out even when opening fails, so a caller can check that a refused blob yields
// an empty text.
bool Opens(const DataBlob& blob, std::string* text = nullptr) {
    Tresora::Platform::Secret t;
    bool ok = UnprotectData(blob, t);
    if (text) *text = t.View();
    return ok;
}

// Runs the helper program as a separate process and returns its exit code with its output. Its
// "open" takes a blob file and prints the text; its "seal" takes a text and the file to write.
std::pair<int, std::string> Peer(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {PROTECT_PEER};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    int code = Tresora::Platform::RunProcess(argv, out);
    return {code, out};
}

// The string is built from the whole range, not from a C string, so zero bytes in the blob
// survive.
void SaveBlob(const std::string& path, const DataBlob& b) {
    WriteFile(path, std::string(b.begin(), b.end()));
}
DataBlob LoadBlob(const std::string& path) {
    std::string s = ReadFile(path);
    return DataBlob(s.begin(), s.end());
}

// The 131-byte keys are longer than the 64-byte block of SHA-256, so they are hashed before use;
// the shorter keys are padded with zeros instead.
TEST(HmacSha256, Rfc4231Vectors) {
    struct Case {
        std::string key, data, mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15"
         "\x16\x17\x18\x19",
         std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. "
         "The key needs to be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) {
        unsigned char mac[32];
        HmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), mac);
        EXPECT_EQ(Hex(mac, 32), c.mac);
    }
}

TEST(HmacSha256, AgreesWithOpenSsl) {
    // The key lengths sit on both sides of the 64-byte block.
    for (size_t keyLen : {0, 1, 32, 63, 64, 65, 200}) {
        // The data lengths sit at the edge of the SHA-256 padding. The padding needs 9 bytes, so
        // 55 + 9 = 64 just fills a block, while 56 spills into another; 119 is 64 + 55.
        for (size_t dataLen : {0, 1, 55, 56, 64, 119, 1000}) {
            // The extra byte keeps the buffers from being empty at length 0, so data() points at
            // real storage. Only keyLen and dataLen bytes are hashed.
            std::vector<unsigned char> key(keyLen + 1), data(dataLen + 1);
            Tresora::Platform::RandomBytes(key.data(), key.size());
            Tresora::Platform::RandomBytes(data.data(), data.size());
            unsigned char ours[32], theirs[32];
            unsigned len = 0;
            HmacSha256(key.data(), keyLen, data.data(), dataLen, ours);
            HMAC(EVP_sha256(), key.data(), int(keyLen), data.data(), dataLen, theirs, &len);
            EXPECT_EQ(Hex(ours, 32), Hex(theirs, len)) << keyLen << " " << dataLen;
        }
    }
}

TEST(DataProtection, RoundTripAndBlobSize) {
    std::string texts[] = {"", "a", std::string(14, 'p'), std::string(15, 'p'),
                           std::string(16, 'p'), "p\xC3\xA4sswort \xE2\x82\xAC",
                           std::string(1000, 'x')};
    for (const std::string& t : texts) {
        DataBlob a = Protect(t), b = Protect(t);
        // The text is sealed with a terminating zero and then padded to 16 bytes, with a full
        // block added when it already fits. So 14 characters make 15 bytes and pad to 16, while 15
        // characters make 16 bytes and pad to 32.
        size_t padded = ((t.size() + 1) / 16 + 1) * 16;
        // One leading byte, the 16-byte vector, the ciphertext and the 32-byte MAC: 65 bytes for
        // 14 characters, 81 for 15.
        EXPECT_EQ(a.size(), 1 + 16 + padded + 32) << t.size();
        EXPECT_NE(a, b) << "every blob has its own vector";
        std::string back;
        EXPECT_TRUE(Opens(a, &back));
        EXPECT_EQ(back, t);
        // A one-character text could turn up among the random-looking bytes by chance, so only
        // longer ones are searched for.
        if (t.size() >= 4) {
            EXPECT_EQ(std::search(a.begin(), a.end(), t.begin(), t.end()), a.end());
        }
    }
    // A text is read up to its first zero byte.
    std::string back;
    EXPECT_TRUE(Opens(Protect(std::string("ab\0cd", 5)), &back));
    EXPECT_EQ(back, "ab");
}

// The format read and written by OpenSSL from the key file alone.
TEST(DataProtection, FormatAgreesWithOpenSsl) {
    const std::string text = "the master password";
    // Sealing comes before the key file is read, because the first use creates that file.
    DataBlob blob = Protect(text);
    std::string master = ReadFile(KeyPath());
    ASSERT_EQ(master.size(), 32u);
    // Two separate keys are derived from the master key, each as the HMAC-SHA-256 of a fixed
    // label. The labels are part of the format: changing one letter gives other keys, and blobs
    // sealed earlier no longer open.
    unsigned char cipherKey[32], macKey[32], mac[32];
    unsigned len = 0;
    const std::string cipherLabel = "Tresora data protection: cipher key";
    const std::string macLabel = "Tresora data protection: authentication key";
    HMAC(EVP_sha256(), master.data(), 32, (const unsigned char*)cipherLabel.data(),
         cipherLabel.size(), cipherKey, &len);
    HMAC(EVP_sha256(), master.data(), 32, (const unsigned char*)macLabel.data(), macLabel.size(),
         macKey, &len);

    // Reading ours.
    ASSERT_EQ(blob[0], 1);
    // 17 is the leading byte plus the vector, 32 the MAC at the end. The 19 characters and their
    // zero pad to 32 bytes, so the blob has 81 bytes and body is 32.
    size_t body = blob.size() - 17 - 32;
    // The MAC covers the leading byte and the vector as well as the ciphertext, so none of them
    // can change unnoticed.
    HMAC(EVP_sha256(), macKey, 32, blob.data(), 17 + body, mac, &len);
    EXPECT_EQ(Hex(mac, 32), Hex(&blob[17 + body], 32));
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    // EVP_DecryptUpdate may need room for one block more than its input.
    std::vector<unsigned char> plain(body + 16);
    int n1 = 0, n2 = 0;
    ASSERT_EQ(EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, cipherKey, &blob[1]), 1);
    ASSERT_EQ(EVP_DecryptUpdate(ctx.get(), plain.data(), &n1, &blob[17], int(body)), 1);
    ASSERT_EQ(EVP_DecryptFinal_ex(ctx.get(), plain.data() + n1, &n2), 1);  // PKCS#7 checked
    // The sealed text includes its terminating zero: 20 bytes remain once the padding is removed.
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + n1 + n2), text + '\0');

    // Writing one that we read.
    const std::string other = "made by OpenSSL";
    // The other direction, built in the order of the format: leading byte, vector, ciphertext,
    // MAC.
    DataBlob made(17);
    made[0] = 1;
    Tresora::Platform::RandomBytes(&made[1], 16);
    // 15 characters and the zero fill one block exactly, so the padding adds a second, and all 32
    // bytes of this buffer are used.
    std::vector<unsigned char> ct(other.size() + 1 + 16);
    ASSERT_EQ(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, cipherKey, &made[1]), 1);
    ASSERT_EQ(EVP_EncryptUpdate(ctx.get(), ct.data(), &n1, (const unsigned char*)other.c_str(),
                                int(other.size() + 1)),
              1);
    ASSERT_EQ(EVP_EncryptFinal_ex(ctx.get(), ct.data() + n1, &n2), 1);
    made.insert(made.end(), ct.begin(), ct.begin() + n1 + n2);
    // Computed over the 17 + 32 bytes gathered so far, before the MAC itself is appended.
    HMAC(EVP_sha256(), macKey, 32, made.data(), made.size(), mac, &len);
    made.insert(made.end(), mac, mac + 32);
    std::string back;
    EXPECT_TRUE(Opens(made, &back));
    EXPECT_EQ(back, other);
}

TEST(DataProtection, AnyChangedByteIsRefused) {
    DataBlob blob = Protect("tamper with me");
    ASSERT_TRUE(Opens(blob));
    // The blob has 65 bytes, so the loop reaches the leading byte, the vector, the ciphertext and
    // the MAC, with the lowest and the highest bit of each flipped in turn.
    for (size_t i = 0; i < blob.size(); ++i) {
        for (unsigned char bit : {0x01, 0x80}) {
            DataBlob changed = blob;
            changed[i] ^= bit;
            std::string text = "untouched";
            EXPECT_FALSE(Opens(changed, &text)) << "byte " << i;
            EXPECT_EQ(text, "") << "byte " << i;
        }
    }
    // Each shorter prefix is tried, from the empty blob up to one missing a single byte.
    for (size_t n = 0; n < blob.size(); ++n)
        EXPECT_FALSE(Opens(DataBlob(blob.begin(), blob.begin() + n))) << "cut to " << n;
    DataBlob longer = blob;
    // One more byte moves the place where the MAC is expected and leaves a ciphertext that is no
    // multiple of 16.
    longer.push_back(0);
    EXPECT_FALSE(Opens(longer));
    // The form that returns the text has no success flag; a refused blob reads as empty there.
    EXPECT_EQ(UnprotectData(DataBlob()).View(), "");
}

TEST(DataProtection, KeyFileIsPrivateAndMadeOnce) {
    // Needs a runtime folder in which nothing has been sealed yet; the entry count further down
    // also relies on the folder holding only the key.
    EXPECT_FALSE(std::filesystem::exists(KeyPath()));
    DataBlob blob = Protect("x");
    struct stat st;
    // lstat does not follow links, so a link in place of the key file would fail the S_ISREG
    // check.
    ASSERT_EQ(lstat(KeyPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask takes in the set-id and sticky bits too, so the mode must be exactly 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(std::filesystem::path(KeyPath()).parent_path().string(),
              Tresora::Platform::PrivateRuntimeFolder());
    std::string key = ReadFile(KeyPath());
    Protect("y");
    EXPECT_EQ(ReadFile(KeyPath()), key) << "the key is made once";
    auto entries = std::distance(std::filesystem::directory_iterator(
                                     Tresora::Platform::PrivateRuntimeFolder()),
                                 {});
    EXPECT_EQ(entries, 1) << "no temporary file left";

    // A new key (the old one gone) does not open the old blob.
    std::filesystem::remove(KeyPath());
    EXPECT_FALSE(Opens(blob));
    EXPECT_TRUE(Opens(Protect("z")));
}

// Each case spoils the key file in one way, expects both sealing and opening to fail, then puts
// the file back. The blob opening again at the end of a round shows that the spoilt file was the
// cause and that the key is still the same one.
TEST(DataProtection, UnsafeKeyFileIsRefused) {
    DataBlob blob = Protect("before");
    const std::string key = KeyPath();
    const std::string saved = ReadFile(key);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and get the path and the saved
        // key bytes as arguments.
        void (*spoil)(const std::string& key, const std::string& saved);
    } cases[] = {
        {"readable by others", [](const std::string& k, const std::string&) { chmod(k.c_str(), 0644); }},
        {"too short", [](const std::string& k, const std::string& s) { WriteFile(k, s.substr(0, 31)); }},
        {"too long", [](const std::string& k, const std::string& s) { WriteFile(k, s + "x"); }},
        {"a link", [](const std::string& k, const std::string& s) {
             WriteFile(k + ".real", s);
             // The target has the right bytes and the right mode, so the link itself is all that
             // is left to object to.
             chmod((k + ".real").c_str(), 0600);
             std::filesystem::remove(k);
             std::filesystem::create_symlink(k + ".real", k);
         }},
        {"a folder", [](const std::string& k, const std::string&) {
             std::filesystem::remove(k);
             // The second argument names a folder whose attributes are copied, so the new folder
             // is as private as its parent.
             std::filesystem::create_directory(k, std::filesystem::path(k).parent_path());
         }},
    };
    for (const Case& c : cases) {
        c.spoil(key, saved);
        // Filled beforehand to show that a failed ProtectData empties the blob and does not leave
        // old contents in it.
        DataBlob out = {1, 2, 3};
        EXPECT_FALSE(ProtectData("secret", out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_FALSE(Opens(blob)) << c.what;
        // Copes with a file, a link or a folder. For a link it removes only the link, so the
        // target is removed separately; removing a missing file is no error.
        std::filesystem::remove_all(key);
        std::filesystem::remove(key + ".real");
        WriteFile(key, saved);
        // The file was created anew, so its mode has to be set back to 0600 before the key is
        // accepted.
        chmod(key.c_str(), 0600);
        EXPECT_TRUE(Opens(blob)) << c.what;
    }
    // Only root can give a file away. It comes last because the owner is not put back, and root
    // can still read the file, so the refusal rests on the owner.
    if (geteuid() == 0) {  // a key file of another owner
        ASSERT_EQ(chown(key.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(Opens(blob));
    }
}

TEST(DataProtection, BlobsCrossProcessesOfTheUser) {
    TempDir dir;
    DataBlob ours = Protect("from the test");
    SaveBlob(dir / "ours", ours);
    EXPECT_EQ(Peer({"open", dir / "ours"}), std::make_pair(0, std::string("from the test")));

    ASSERT_EQ(Peer({"seal", "from the peer \xC3\xA9", dir / "theirs"}).first, 0);
    std::string back;
    EXPECT_TRUE(Opens(LoadBlob(dir / "theirs"), &back));
    EXPECT_EQ(back, "from the peer \xC3\xA9");

    DataBlob spoilt = ours;
    // Byte 20 lies in the ciphertext, which starts at 17; the other process must notice the change
    // and report it with exit code 1.
    spoilt[20] ^= 4;
    SaveBlob(dir / "spoilt", spoilt);
    EXPECT_EQ(Peer({"open", dir / "spoilt"}).first, 1);
}

// Processes that start together without a key agree on one.
TEST(DataProtection, ConcurrentFirstUseMakesOneKey) {
    TempDir dir;
    std::string runtime = dir / "runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    std::string old = getenv("XDG_RUNTIME_DIR");
    // Set before the peers start, because they inherit it. This process uses the same new folder
    // from here on, and so the same key, when it opens their blobs.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const int n = 8;
    std::vector<std::unique_ptr<Tresora::Platform::CProcess>> peers;
    for (int i = 0; i < n; ++i) {
        peers.push_back(std::make_unique<Tresora::Platform::CProcess>());
        ASSERT_TRUE(peers.back()->Start(
            {PROTECT_PEER, "seal", "text " + std::to_string(i), dir / std::to_string(i)}));
    }
    // The waiting begins only after all eight have been started, so that their first uses of the
    // key can overlap.
    for (auto& p : peers) EXPECT_EQ(p->Wait(), 0);
    for (int i = 0; i < n; ++i) {
        std::string back;
        // One key file is left at the end. A peer that had sealed with a key of its own would
        // leave a blob that does not open here.
        EXPECT_TRUE(Opens(LoadBlob(dir / std::to_string(i)), &back)) << i;
        EXPECT_EQ(back, "text " + std::to_string(i));
    }
    // Puts the earlier runtime folder, with its key, back for the tests that follow.
    setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
}

// Another user cannot open a blob: it has no access to this user's key.
TEST(DataProtection, AnotherUserCannotOpen) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    // Static, so that the lambda below can use it without a capture. It is assigned in a separate
    // statement because a static initialiser would run only once, even if the test is repeated.
    static DataBlob blob;
    blob = Protect("not for nobody");
    static std::string tmp;
    tmp = TestSupport::TestRoot() + "/nobody-tmp";
    mkdir(tmp.c_str(), 0777);
    // mkdir is subject to the umask, so the mode is set again: everyone may create entries here,
    // and the sticky bit keeps users from removing those of others.
    chmod(tmp.c_str(), 01777);
    int code = TestSupport::RunAsUnprivileged(
        [](void*) -> int {
            setenv("TMPDIR", tmp.c_str(), 1);  // its own private folder goes here
            Tresora::Platform::Secret text;
            // The child reports 0 only if opening failed and left no text behind; either one going
            // wrong gives 1.
            return UnprotectData(blob, text) || !text.empty() ? 1 : 0;
        },
        nullptr);
    EXPECT_EQ(code, 0);
}

}  // namespace

// The factory's choices and fallbacks, and the initialisation vector.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <type_traits>

#include "core/crypto/AES.h"
#include "core/crypto/Blowfish.h"
#include "core/crypto/CBCMode.h"
#include "core/crypto/CipherFactory.h"
#include "tests/core/crypto/CryptoOracle.h"
#include "core/crypto/ECBMode.h"
#include "core/crypto/InitVector.h"
#include "core/crypto/MD5.h"
#include "core/crypto/sha2.h"

using namespace Tresora::Security;
using namespace CryptoTest;

namespace {

// Settings as a trailer may hold them, out-of-range values included (the constructor would
// replace those by the defaults).
CipherSettings Raw(int32_t cipher, int32_t hash, int32_t keyLength, int32_t version) {
    // The memcpy below is defined only for a trivially copyable type, and 24 bytes is exactly four
    // int32_t and one int64_t without padding. A field added to CipherSettings stops the build
    // here; swapping two fields of equal size would not.
    static_assert(std::is_trivially_copyable_v<CipherSettings>);
    static_assert(sizeof(CipherSettings) == 24);
    struct Layout { int32_t c, h, k, v; int64_t size; } raw{cipher, hash, keyLength, version, 0};
    CipherSettings s;
    std::memcpy(static_cast<void*>(&s), &raw, sizeof s);
    return s;
}

Bytes KeyBytes(const IKeyBase& key) { return Bytes(key.GetKey(), key.GetKey() + key.GetKeySize()); }

}  // namespace

TEST(CipherFactory, KeyKinds) {
    CipherFactory factory;
    // Named variables and not temporaries, because CreateKey may write corrections into the
    // settings. Hash ids 1 and 2 must give the same SHA-2 key.
    CipherSettings md5 = Raw(1, 0, 16, 6), sha1 = Raw(1, 1, 32, 6), sha = Raw(1, 2, 32, 6);
    auto k0 = factory.CreateKey(md5, "secret", true);
    auto k1 = factory.CreateKey(sha1, "secret", true);
    auto k2 = factory.CreateKey(sha, "secret", true);
    EXPECT_NE(dynamic_cast<Tresora::Security::MD5*>(k0.get()), nullptr);
    EXPECT_NE(dynamic_cast<sha2*>(k1.get()), nullptr);
    EXPECT_EQ(KeyBytes(*k1), KeyBytes(*k2));
    EXPECT_EQ(ToHex(k0->GetKey(), 16), "4E4BD9F278E0DA810AEB73B6A663691C");
    EXPECT_EQ(ToHex(k2->GetKey(), 32), "B301920B66DA4FA08DF226955552A056B201A20C610C3FE13305B3E2867DA7E1");
}

TEST(CipherFactory, UnknownHashFallsBackToMd5AndCorrectsTheSettings) {
    CipherFactory factory;
    for (int32_t hash : {3, 5, -1}) {
        CipherSettings s = Raw(1, hash, 32, 6);
        auto key = factory.CreateKey(s, "secret", true);
        EXPECT_NE(dynamic_cast<Tresora::Security::MD5*>(key.get()), nullptr);
        EXPECT_EQ(key->GetKeySize(), 16u);
        // The caller's settings are rewritten to what was really used: key length 32 becomes 16 to
        // suit the MD5 key, so settings read after the call match the key.
        EXPECT_EQ(s.GetHashId(), 0);
        EXPECT_EQ(s.GetKeyLength(), 16);
        EXPECT_EQ(ToHex(key->GetKey(), 16), "4E4BD9F278E0DA810AEB73B6A663691C");
    }
}

TEST(CipherFactory, StrengtheningFollowsVersionAndFlag) {
    CipherFactory factory;
    const std::string plainSha = "2BB80D537B1DA3E38BD30361AA855686BDE0EACD7162FEF6A25FE97BF527A25B";
    struct Case { int32_t version; bool flag; bool strengthened; };
    // Strengthening needs both the flag and version 3 or later: version 2 with the flag gives the
    // plain digest, and so does version 6 without it.
    for (Case c : {Case{1, true, false}, Case{2, true, false}, Case{3, true, true},
                   Case{6, true, true}, Case{6, false, false}}) {
        CipherSettings md5 = Raw(0, 0, 16, c.version), sha = Raw(0, 2, 32, c.version);
        auto k0 = factory.CreateKey(md5, "secret", c.flag);
        auto k2 = factory.CreateKey(sha, "secret", c.flag);
        // The key must equal the plain digest exactly when no strengthening is expected. This
        // shows only that a strengthened key differs; KeyKinds pins its value.
        EXPECT_EQ(ToHex(k0->GetKey(), 16) == "5EBE2294ECD0E0F08EAB7690D2A6EE69", !c.strengthened) << c.version;
        EXPECT_EQ(ToHex(k2->GetKey(), 32) == plainSha, !c.strengthened) << c.version;
    }
}

TEST(CipherFactory, CiphersAndModes) {
    CipherFactory factory;
    EXPECT_NE(dynamic_cast<Blowfish*>(factory.CreateCipher(Raw(0, 2, 32, 6)).get()), nullptr);
    EXPECT_NE(dynamic_cast<AES*>(factory.CreateCipher(Raw(1, 2, 32, 6)).get()), nullptr);
    // An unknown cipher id gives null, with no fallback as for hashes, so callers have to test the
    // result.
    EXPECT_EQ(factory.CreateCipher(Raw(2, 2, 32, 6)), nullptr);
    EXPECT_EQ(factory.CreateCipher(Raw(-1, 2, 32, 6)), nullptr);

    struct Case { int32_t cipher, version; bool cbc; int32_t blockSize; };
    // The version picks the chaining (ECB up to 2, CBC from 3) and the cipher id the block size:
    // 16 for id 1, otherwise 8. Even the unknown id 7 gets a mode, with blocks of 8.
    for (Case c : {Case{1, 2, false, 16}, Case{1, 3, true, 16}, Case{0, 1, false, 8},
                   Case{0, 6, true, 8}, Case{7, 6, true, 8}}) {
        auto mode = factory.CreateMode(Raw(c.cipher, 2, 32, c.version));
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(dynamic_cast<CBCMode*>(mode.get()) != nullptr, c.cbc);
        EXPECT_EQ(dynamic_cast<ECBMode*>(mode.get()) != nullptr, !c.cbc);
        EXPECT_EQ(mode->GetBlockSize(), c.blockSize);
    }
}

TEST(InitVector, GeneratedVectorsAreFreshAndUpperCaseHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        InitVector iv;
        iv.Generate();
        const CString hex = iv.GetHex();
        ASSERT_EQ(hex.size(), 32u);
        for (char c : hex) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << hex;
        EXPECT_EQ(hex, ToHex(iv.GetBytes(), 16));
        seen.insert(hex);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(InitVector, SourceSeamFixesTheVector) {
    // The source is shared by all vectors, so the one replaced is kept and put back; otherwise
    // later tests would draw this fixed pattern.
    auto previous = InitVector::SetSource([](unsigned char b[16]) {
        for (int i = 0; i < 16; ++i) b[i] = (unsigned char)(0xA0 + i);
    });
    InitVector iv;
    iv.Generate();
    EXPECT_EQ(iv.GetHex(), "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
    InitVector::SetSource(previous);
    iv.Generate();
    EXPECT_NE(iv.GetHex(), "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
}

TEST(InitVector, SetFromHex) {
    InitVector iv;
    EXPECT_TRUE(iv.SetFromHex("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(ToHex(iv.GetBytes(), 16), "00112233445566778899AABBCCDDEEFF");
    // Only the bytes are set: GetHex stays empty on a vector that was never generated.
    EXPECT_EQ(iv.GetHex(), "");

    struct Case { const char* hex; const char* bytes; };
    const Case cases[] = {
        {"ABC", "00000000000000000000000000000000"},
        {"0011", "00110000000000000000000000000000"},
        {"0011ZZ33445566778899AABBCCDDEEFF", "00110000000000000000000000000000"},
        {"00112233445566778899AABBCCDDEEFF0102030405", "00112233445566778899AABBCCDDEEFF"},
        {"00112233445566778899AABBCCDDEEFF01020304", "00112233445566778899AABBCCDDEEFF"},
    };
    // A failed call still changes the vector: valid leading pairs are kept and the rest zeroed, so
    // "0011ZZ33..." leaves 00 11 and fourteen zeros. An odd length keeps nothing, and bytes beyond
    // sixteen are dropped. Reusing iv shows that bytes of the call before do not survive.
    for (const Case& c : cases) {
        EXPECT_FALSE(iv.SetFromHex(c.hex)) << c.hex;
        EXPECT_EQ(ToHex(iv.GetBytes(), 16), c.bytes) << c.hex;
    }
}

TEST(GenerateRandomNumber, VariesBetweenCalls) {
    std::set<uint32_t> seen;
    for (int i = 0; i < 20; ++i) seen.insert(GenerateRandomNumber());
    // Twenty draws may repeat by chance, so up to four duplicates are let through.
    EXPECT_GT(seen.size(), 15u);
}

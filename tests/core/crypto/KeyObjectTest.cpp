// The key objects and their strengthening, against known keys and against a second
// implementation of the strengthening rules built on OpenSSL.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "tests/core/crypto/CryptoOracle.h"
#include "core/crypto/MD5.h"
#include "core/crypto/sha2.h"

using namespace Tresora::Security;
using namespace CryptoTest;

namespace {

// The length is passed on, so a NUL inside the password counts. By default just the first 32 key
// bytes are copied, the part that a SHA-256 digest can be compared with.
Bytes Sha2Key(const std::string& password, bool strengthen, size_t bytes = 32) {
    sha2 key(password.data(), int32_t(password.size()));
    if (strengthen) key.Strengthen();
    return Bytes(key.GetKey(), key.GetKey() + bytes);
}

// Only a pointer is passed, so the key object sees the text up to the first NUL.
Bytes Md5Key(const std::string& password, bool strengthen) {
    Tresora::Security::MD5 key(password.c_str());
    if (strengthen) key.Strengthen();
    return Bytes(key.GetKey(), key.GetKey() + 16);
}

// Passwords whose lengths put the strengthening's 32-byte updates at every kind of buffer
// position, plus empty, long, non-ASCII and embedded-NUL ones.
std::vector<std::string> Passwords() {
    // The explicit length 10 keeps the text behind the NUL; built from the bare literal, the
    // string would end after "nul".
    std::vector<std::string> list = {"", "secret", "correct horse battery staple",
                                     "p\xC3\xA4ssw\xC3\xB6rd", std::string("nul\0inside", 10),
                                     std::string(1000, 'x'), std::string(100000, 'q')};
    // The fixed seed gives the same list on each call, so a failing length can be reproduced.
    // Lengths 1 to 130 run past two 64-byte blocks and cross the padding limits at 55/56 and
    // 119/120.
    std::mt19937 rng(21);
    for (size_t length = 1; length <= 130; ++length) {
        std::string p(length, ' ');
        // Gives the codes 33 to 126, printable ASCII without the space, so these passwords hold no
        // NUL and both key types see them whole.
        for (char& c : p) c = char(33 + rng() % 94);
        list.push_back(p);
    }
    return list;
}

}  // namespace

TEST(KeyObjects, KnownKeysOfSecret) {
    EXPECT_EQ(ToHex(Sha2Key("secret", true)),
              "B301920B66DA4FA08DF226955552A056B201A20C610C3FE13305B3E2867DA7E1");
    EXPECT_EQ(ToHex(Md5Key("secret", true)), "4EDC8ACBCCE4CBB9DC3D269843799009");
    // The unstrengthened key is the plain MD5 of "secret", which separates an error in the digest
    // from one in the strengthening.
    EXPECT_EQ(ToHex(Md5Key("secret", false)), "5EF50BDFAEBA5BE9DABDC9804099A663");
}

TEST(KeyObjects, StrengthenedSha256MatchesTheReferenceRules) {
    for (const std::string& p : Passwords())
        ASSERT_EQ(ToHex(Sha2Key(p, true)), ToHex(ReferenceStrengthenedSha256(p)))
            << "length " << p.size();
}

TEST(KeyObjects, StrengthenedMd5MatchesTheReferenceRules) {
    for (const std::string& p : Passwords())
        ASSERT_EQ(ToHex(Md5Key(p, true)), ToHex(ReferenceStrengthenedMd5(p))) << "length " << p.size();
}

TEST(KeyObjects, UnstrengthenedKeysAreThePlainDigests) {
    for (const std::string& p : Passwords()) {
        Bytes bytes(p.begin(), p.end());
        ASSERT_EQ(ToHex(Sha2Key(p, false)), ToHex(OpenSslSha256(bytes)));
        // MD5 takes the text up to its first NUL.
        Bytes text(p.c_str(), p.c_str() + std::strlen(p.c_str()));
        ASSERT_EQ(ToHex(Md5Key(p, false)), ToHex(OpenSslMd5(text)));
    }
}

// Here each hash starts from the standard initial values, while the strengthening carries state
// over. For MD5 both agree through the first repetition and part at the second, which starts from
// a zero context. Replacing the strengthening with a simple loop would yield other keys, and this
// test would fail.
TEST(KeyObjects, StrengtheningIsNotAnIteratedHash) {
    Bytes sha = OpenSslSha256(Bytes{'s', 'e', 'c', 'r', 'e', 't'});
    Bytes md5 = OpenSslMd5(Bytes{'s', 'e', 'c', 'r', 'e', 't'});
    for (int i = 0; i < 10000; ++i) {
        sha = OpenSslSha256(sha);
        md5 = OpenSslMd5(md5);
    }
    EXPECT_NE(ToHex(Sha2Key("secret", true)), ToHex(sha));
    EXPECT_NE(ToHex(Md5Key("secret", true)), ToHex(md5));
}

TEST(KeyObjects, NulInsideThePassword) {
    // With the length 5 given, SHA-256 covers all five bytes, while MD5 must give the same key as
    // for "ab".
    const std::string withNul("ab\0cd", 5);
    EXPECT_EQ(ToHex(Sha2Key(withNul, false)), ToHex(OpenSslSha256(Bytes(withNul.begin(), withNul.end()))));
    EXPECT_EQ(ToHex(Md5Key(withNul, false)), ToHex(Md5Key("ab", false)));
}

// The size reported is 64 although the digest fills 32 bytes; the zero half is part of the key
// that callers get, before and after strengthening.
TEST(KeyObjects, Sha2OffersSixtyFourBytesEndingInZeros) {
    for (bool strengthen : {false, true}) {
        sha2 key("secret", 6);
        if (strengthen) key.Strengthen();
        ASSERT_EQ(key.GetKeySize(), 64u);
        const unsigned char* k = key.GetKey();
        EXPECT_EQ(Bytes(k + 32, k + 64), Bytes(32, 0));
        // Guards the check above, which a buffer of nothing but zeros would also pass.
        EXPECT_NE(Bytes(k, k + 32), Bytes(32, 0));
    }
    Tresora::Security::MD5 md5("secret");
    EXPECT_EQ(md5.GetKeySize(), 16u);
}

TEST(KeyObjects, EmptyPasswordGivesValidKeys) {
    EXPECT_EQ(ToHex(Sha2Key("", false)), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(ToHex(Md5Key("", false)), "D41D8CD98F00B204E9800998ECF8427E");
    // With no input the first digest is made of padding alone, and the 10000 rounds then run as
    // for other passwords.
    EXPECT_EQ(ToHex(Sha2Key("", true)), ToHex(ReferenceStrengthenedSha256("")));
    EXPECT_EQ(ToHex(Md5Key("", true)), ToHex(ReferenceStrengthenedMd5("")));
}

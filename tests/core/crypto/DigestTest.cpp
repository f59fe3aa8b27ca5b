// SHA-256 and MD5 contexts against their published vectors and OpenSSL's one-shot digests,
// in one update and in split updates (the buffering and padding are the contexts' own).
#include <gtest/gtest.h>

#include "tests/core/crypto/CryptoOracle.h"
#include "core/crypto/Md5Context.h"
#include "core/crypto/Sha256Context.h"

using namespace Tresora::Security;
using namespace CryptoTest;

namespace {

// The digest of one buffer from a fresh context.
template <class Context, size_t kSize>
std::string DigestHex(const void* data, size_t length) {
    Context c;
    c.Update(data, length);
    unsigned char d[kSize];
    c.Final(d);
    return ToHex(d, kSize);
}

std::string Sha256Hex(const std::string& text) {
    return DigestHex<Sha256Context, 32>(text.data(), text.size());
}

std::string Md5Hex(const std::string& text) {
    return DigestHex<Md5Context, 16>(text.data(), text.size());
}

// Checks a digest against OpenSSL: one-shot on random data of many lengths, and in three
// updates split at every pair of offsets (the second in steps) for a few lengths.
template <class Context, size_t kSize>
void CheckAgainstOracle(Bytes (*oracle)(const Bytes&), unsigned seed,
                        std::initializer_list<size_t> splitLengths, size_t step) {
    std::mt19937 rng(seed);
    for (size_t length = 0; length < 1100; length += 1 + length / 8) {
        Bytes data = RandomData(rng, length);
        ASSERT_EQ((DigestHex<Context, kSize>(data.data(), data.size())), ToHex(oracle(data)))
            << length;
    }
    for (size_t length : splitLengths) {
        Bytes data = RandomData(rng, length);
        const std::string expected = ToHex(oracle(data));
        for (size_t first = 0; first <= length; ++first) {
            for (size_t second = first; second <= length; second += step) {
                Context c;
                c.Update(data.data(), first);
                c.Update(data.data() + first, second - first);
                c.Update(data.data() + second, length - second);
                unsigned char d[kSize];
                c.Final(d);
                ASSERT_EQ(ToHex(d, kSize), expected) << length << " split at " << first << "," << second;
            }
        }
    }
}

}  // namespace

TEST(Sha256, PublishedVectors) {
    EXPECT_EQ(Sha256Hex(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(Sha256Hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1");
    EXPECT_EQ(Sha256Hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
              "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1");
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0");
}

TEST(Sha256, MatchesOpenSslInOneAndInSplitUpdates) {
    CheckAgainstOracle<Sha256Context, 32>(OpenSslSha256, 7, {3, 56, 64, 130, 200}, 7);
}

TEST(Md5, PublishedVectors) {
    EXPECT_EQ(Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Md5Hex("a"), "0CC175B9C0F1B6A831C399E269772661");
    EXPECT_EQ(Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Md5Hex("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
    EXPECT_EQ(Md5Hex("abcdefghijklmnopqrstuvwxyz"), "C3FCD3D76192E4007DFB496CCA67E13B");
    EXPECT_EQ(Md5Hex("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              "D174AB98D277D9F5A5611C2C9F419D9F");
    EXPECT_EQ(Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57EDF4A22BE3C955AC49DA2E2107B67A");
}

TEST(Md5, MatchesOpenSslInOneAndInSplitUpdates) {
    CheckAgainstOracle<Md5Context, 16>(OpenSslMd5, 3, {55, 64, 150}, 5);
}

TEST(Md5, FinalisationLeavesAZeroContext) {
    // After a finalisation the next message is hashed from zero chaining words, not from
    // the standard initial values: its digest differs from the standard one.
    Md5Context c;
    unsigned char first[16], second[16];
    c.Update("abc", 3);
    c.Final(first);
    c.Update("abc", 3);
    c.Final(second);
    EXPECT_EQ(ToHex(first, 16), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_NE(ToHex(second, 16), ToHex(first, 16));
    // A stored known answer: "abc" from all-zero chaining words.
    EXPECT_EQ(ToHex(second, 16), "C974BC19183BCF1B909E7F07EA1E8FBB");
}

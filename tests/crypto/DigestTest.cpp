// SHA-256 and MD5 against their published vectors and OpenSSL, through both the portable
// and the processor-instruction compression.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/crypto/CryptoOracle.h"
#include "core/crypto/Md5Context.h"
#include "core/crypto/Sha256Context.h"

using namespace Tresora::Security;
using namespace CryptoTest;

namespace {

// ToHex gives upper-case digits, so the expected digests have to be written in upper case as well.
std::string Sha256Hex(const std::string& text) {
    unsigned char d[32];
    Sha256Context::Hash(text.data(), text.size(), d);
    return ToHex(d, 32);
}

std::string Md5Hex(const std::string& text) {
    unsigned char d[16];
    Md5Context::Hash(text.data(), text.size(), d);
    return ToHex(d, 16);
}

// Checks a digest against OpenSSL: one-shot on random data of many lengths, and in three
// updates split at every pair of offsets (the second in steps) for a few lengths.
template <class Context, size_t kSize>
void CheckAgainstOracle(Bytes (*oracle)(const Bytes&), unsigned seed,
                        std::initializer_list<size_t> splitLengths, size_t step) {
    std::mt19937 rng(seed);
    // The step grows with the length: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on. Short
    // messages are covered closely and long ones at wider gaps.
    for (size_t length = 0; length < 1100; length += 1 + length / 8) {
        Bytes data = RandomData(rng, length);
        unsigned char d[kSize];
        Context::Hash(data.data(), data.size(), d);
        ASSERT_EQ(ToHex(d, kSize), ToHex(oracle(data))) << length;
    }
    for (size_t length : splitLengths) {
        Bytes data = RandomData(rng, length);
        const std::string expected = ToHex(oracle(data));
        for (size_t first = 0; first <= length; ++first) {
            // The second offset starts at the first, so the middle update is empty in the first
            // pass. For length 3 and step 7 that is the only pass, which leaves four splits, at 0,
            // 1, 2 and 3.
            for (size_t second = first; second <= length; second += step) {
                // A new context for each split keeps the state of a finished digest out of the
                // next one.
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

// Runs each test once with the portable compression and once with the SHA instructions.
class Sha256Test : public ::testing::TestWithParam<bool> {
protected:
    // A skip in SetUp keeps the test body from running, so the hardware case is not reported as
    // passed on a processor without the instructions.
    void SetUp() override {
        if (GetParam() && !Sha256Context::HardwareAvailable()) GTEST_SKIP() << "no SHA instructions";
        Sha256Context::UseHardware(GetParam());
    }
    // The choice is a static setting and outlasts the test, so it is put back for the tests that
    // follow.
    void TearDown() override { Sha256Context::UseHardware(true); }
};

}  // namespace

TEST_P(Sha256Test, PublishedVectors) {
    EXPECT_EQ(Sha256Hex(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(Sha256Hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    // These 56 bytes leave no room in the 64-byte block for the padding byte and the 8-byte
    // length, so a second block is needed just to finish.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1");
    EXPECT_EQ(Sha256Hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
              "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1");
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0");
}

TEST_P(Sha256Test, MatchesOpenSslInOneAndInSplitUpdates) {
    // 56 and 64 are near the block limit, where the padding moves to a further block. The longer
    // lengths let an update complete a partly filled block and then go on with whole ones.
    CheckAgainstOracle<Sha256Context, 32>(OpenSslSha256, 7, {3, 56, 64, 130, 200}, 7);
}

// The generator names the two runs Portable and Hardware, so a failure shows which compression was
// in use.
INSTANTIATE_TEST_SUITE_P(Compression, Sha256Test, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Hardware" : "Portable"; });

TEST(Sha256Compression, HardwareAndPortableAgreeOnManyBlocks) {
    if (!Sha256Context::HardwareAvailable()) GTEST_SKIP() << "no SHA instructions";
    std::mt19937 rng(5);
    Bytes blocks = RandomData(rng, 64 * 9);
    uint32_t a[8], b[8];
    // Both sides start from the same random chaining words, not the standard ones. Compress
    // replaces them, so each side needs its own copy.
    for (int i = 0; i < 8; ++i) a[i] = b[i] = rng();
    Sha256Context::UseHardware(false);
    Sha256Context::Compress(a, blocks.data(), 9);
    Sha256Context::UseHardware(true);
    // All nine blocks go in one call, so the carrying of the state from block to block is compared
    // as well.
    Sha256Context::Compress(b, blocks.data(), 9);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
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
    // 55 bytes is the longest message whose padding still fits in one block, as 55 + 1 + 8 = 64.
    // Length 64 ends exactly on a block, so its padding takes a block of its own.
    CheckAgainstOracle<Md5Context, 16>(OpenSslMd5, 3, {55, 64, 150}, 5);
}

TEST(Md5, FinalisationLeavesAZeroContext) {
    // After a finalisation the next message is hashed from zero chaining words, not from
    // the standard initial values: its digest differs from the standard one.
    Md5Context c;
    unsigned char first[16], second[16], fresh[16];
    c.Update("abc", 3);
    c.Final(first);
    // The same object is used again without a reset, which is what makes the second digest differ.
    // A caller that wants a standard digest has to take a new context for each message.
    c.Update("abc", 3);
    c.Final(second);
    Md5Context::Hash("abc", 3, fresh);
    // The first digest must be the standard one, so the difference below comes from the reuse
    // alone.
    EXPECT_EQ(ToHex(first, 16), ToHex(fresh, 16));
    EXPECT_NE(ToHex(second, 16), ToHex(fresh, 16));
}

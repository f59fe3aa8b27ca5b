// AES-256 and Blowfish against published vectors and OpenSSL, including the chaining forms
// used by the cipher modes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/crypto/AES.h"
#include "core/crypto/Blowfish.h"
#include "tests/crypto/CryptoOracle.h"

using namespace Tresora::Security;
using namespace CryptoTest;

namespace {

// These are the 32 bytes 00 to 1F. The test of short lengths uses the key again, with the same
// block and expected ciphertext.
const char* kFipsKey = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

// SP 800-38A F.2.5 / F.2.6 (CBC-AES256).
const char* kSpKey = "603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4";
// The tests convert this to a new byte buffer for each run, because the CBC calls overwrite the
// vector they are given.
const char* kSpIv = "000102030405060708090A0B0C0D0E0F";
// Four blocks of 16 bytes, which is why the CBC tests work on 64 bytes.
const char* kSpPlain =
    "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
    "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710";
const char* kSpCipher =
    "F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D"
    "39F23369A9D9BACFA530E26304231461B2EB05E2C39BE9FCDA6C19078C6A9D1B";

class AesTest : public ::testing::Test {
protected:
    // Returns a new cipher for each call, so no key or state passes from one check to the next.
    std::unique_ptr<AES> Keyed(const Bytes& key) {
        auto aes = std::make_unique<AES>();
        aes->SetKey(key.data(), uint32_t(key.size()));
        return aes;
    }
};

// A cipher that only has the block operations, so the chaining comes from IBlockCipher.
class BlocksOnly : public IBlockCipher {
public:
    // Only a reference is kept, so the wrapped cipher must outlive this object. Both share one
    // key: SetKey here also rekeys the inner cipher.
    explicit BlocksOnly(IBlockCipher& inner) : m_inner(inner) {}
    void SetKey(const unsigned char* k, uint32_t n) override { m_inner.SetKey(k, n); }
    void Encrypt(const unsigned char* i, unsigned char* o, uint32_t n) override { m_inner.Encrypt(i, o, n); }
    void Decrypt(const unsigned char* i, unsigned char* o, uint32_t n) override { m_inner.Decrypt(i, o, n); }
    int32_t GetBlockSize() const override { return m_inner.GetBlockSize(); }

private:
    IBlockCipher& m_inner;
};

}  // namespace

TEST_F(AesTest, Fips197AppendixC3) {
    auto aes = Keyed(FromHex(kFipsKey));
    Bytes block = FromHex("00112233445566778899AABBCCDDEEFF");
    // Input and output are the same buffer, so this also checks that a block can be processed in
    // place.
    aes->Encrypt(block.data(), block.data(), 16);
    EXPECT_EQ(ToHex(block), "8EA2B7CA516745BFEAFC49904B496089");
    aes->Decrypt(block.data(), block.data(), 16);
    EXPECT_EQ(ToHex(block), "00112233445566778899AABBCCDDEEFF");
}

TEST_F(AesTest, Sp800_38aCbcChainedAcrossCalls) {
    // Every split of the four blocks into two calls gives the published ciphertext.
    for (size_t split = 0; split <= 64; split += 16) {
        auto aes = Keyed(FromHex(kSpKey));
        Bytes iv = FromHex(kSpIv), data = FromHex(kSpPlain), out(64);
        aes->EncryptCBC(data.data(), out.data(), split, iv.data());
        // The second call goes on from the vector the first one left in iv, which has to be the
        // last ciphertext block written so far.
        aes->EncryptCBC(data.data() + split, out.data() + split, 64 - split, iv.data());
        EXPECT_EQ(ToHex(out), kSpCipher) << split;
        // 96 hex digits are 48 bytes, so this compares iv with the fourth and last ciphertext
        // block.
        EXPECT_EQ(ToHex(iv), std::string(kSpCipher).substr(96));

        Bytes chain = FromHex(kSpIv), back = FromHex(kSpCipher);
        // Decryption in place overwrites the ciphertext, yet each block is needed to decrypt the
        // next. It has to be saved before its plaintext is written.
        aes->DecryptCBC(back.data(), back.data(), split, chain.data());
        aes->DecryptCBC(back.data() + split, back.data() + split, 64 - split, chain.data());
        EXPECT_EQ(ToHex(back), kSpPlain) << split;
    }
}

TEST_F(AesTest, DefaultChainingOfTheInterfaceMatches) {
    auto aes = Keyed(FromHex(kSpKey));
    // The wrapper does not override the CBC methods, so the calls below run the chaining of
    // IBlockCipher over single AES operations, and not the AES class's own form.
    BlocksOnly plain(*aes);
    Bytes iv = FromHex(kSpIv), data = FromHex(kSpPlain);
    plain.EncryptCBC(data.data(), data.data(), 64, iv.data());
    EXPECT_EQ(ToHex(data), kSpCipher);
    Bytes chain = FromHex(kSpIv);
    plain.DecryptCBC(data.data(), data.data(), 64, chain.data());
    EXPECT_EQ(ToHex(data), kSpPlain);
}

TEST_F(AesTest, MatchesOpenSslOnRandomKeysAndData) {
    // The fixed seed gives the same keys and data on each run, so a failing round can be repeated.
    std::mt19937 rng(101);
    for (int round = 0; round < 40; ++round) {
        Bytes key = RandomData(rng, 32), iv = RandomData(rng, 16);
        size_t blocks = 1 + rng() % 40;  // covers libcrypto's 8-block decryption and its tail
        Bytes data = RandomData(rng, 16 * blocks), out(data.size());
        auto aes = Keyed(key);

        aes->Encrypt(data.data(), out.data(), uint32_t(data.size()));
        ASSERT_EQ(out, OpenSslAes256Ecb(key, data, true));
        // Random data is decrypted here, not the ciphertext from above, so an error shared by both
        // directions cannot cancel itself out.
        aes->Decrypt(data.data(), out.data(), uint32_t(data.size()));
        ASSERT_EQ(out, OpenSslAes256Ecb(key, data, false));

        Bytes chain = iv;
        aes->EncryptCBC(data.data(), out.data(), data.size(), chain.data());
        ASSERT_EQ(out, OpenSslAes256Cbc(key, iv, data, true));
        // The encryption has left its last ciphertext block in chain, so the original vector is
        // put back before decrypting.
        chain = iv;
        Bytes inPlace = data;  // same buffer in and out
        aes->DecryptCBC(inPlace.data(), inPlace.data(), inPlace.size(), chain.data());
        ASSERT_EQ(inPlace, OpenSslAes256Cbc(key, iv, data, false));
    }
}

TEST_F(AesTest, ShortLengthsHandleWholeBlocks) {
    auto aes = Keyed(FromHex(kFipsKey));
    Bytes block = FromHex("00112233445566778899AABBCCDDEEFF");
    // AES handles at least one whole block, even for length 0, and rounds other lengths up.
    // Callers must therefore provide full 16-byte blocks for input and output whatever length they
    // pass.
    for (uint32_t length : {0u, 1u, 15u, 16u}) {
        Bytes out(16);
        aes->Encrypt(block.data(), out.data(), length);
        EXPECT_EQ(ToHex(out), "8EA2B7CA516745BFEAFC49904B496089") << length;
    }
    // A length of 17 is rounded up to two blocks, and the input really has the 32 bytes that are
    // read.
    Bytes two(32, 0x42), out(32, 0);
    aes->Encrypt(two.data(), out.data(), 17);
    EXPECT_EQ(Bytes(out.begin() + 16, out.end()), Bytes(out.begin(), out.begin() + 16));
    // The two equal plaintext blocks must give equal ciphertext. This line rules out that they
    // match only because nothing was written and both are still zero.
    EXPECT_NE(Bytes(out.begin() + 16, out.end()), Bytes(16, 0));
}

TEST_F(AesTest, ShortKeyReadsAsZeroFilled) {
    // Exactly 16 bytes on the heap: reading past them would be caught by the sanitizer.
    std::unique_ptr<unsigned char[]> key(new unsigned char[16]);
    Bytes full(32, 0);
    // The first 16 bytes of both keys are equal and the rest of the long one stays zero, so the
    // two ciphers must end up with the same key schedule.
    for (int i = 0; i < 16; ++i) key[i] = full[i] = (unsigned char)(i * 7 + 1);
    AES shortKey, fullKey;
    shortKey.SetKey(key.get(), 16);
    fullKey.SetKey(full.data(), 32);
    Bytes a(16, 0x5A), b(16, 0x5A);
    shortKey.Encrypt(a.data(), a.data(), 16);
    fullKey.Encrypt(b.data(), b.data(), 16);
    EXPECT_EQ(a, b);
    // The comparison with OpenSSL is needed too, as two equal results could both be wrong.
    EXPECT_EQ(a, OpenSslAes256Ecb(full, Bytes(16, 0x5A), true));
}

TEST(Blowfish, PublishedVectorsWithReversedHalves) {
    // The published vectors, each 4-byte half of plaintext and ciphertext byte-reversed.
    struct Case { const char *key, *plain, *cipher; };
    // The first row shows the order: the published ciphertext 4EF99745 6198DD78 becomes 4597F94E
    // 78DD9861. In the last row the plaintext is turned as well, from 01234567 89ABCDEF to
    // 67452301 EFCDAB89.
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4597F94E78DD9861"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "D56F86518ACB5EB8"},
        {"0123456789ABCDEF", "1111111111111111", "80C3F96196B08122"},
        {"3000000000000000", "0000001001000000", "9A6F857DF2633061"},
        {"1111111111111111", "1111111111111111", "87DD66249D3C968B"},
        {"FEDCBA9876543210", "67452301EFCDAB89", "0FABCE0A8DA2A0C6"},
    };
    for (const Case& c : cases) {
        Bytes key = FromHex(c.key), block = FromHex(c.plain);
        Blowfish bf;
        bf.SetKey(key.data(), uint32_t(key.size()));
        bf.Encrypt(block.data(), block.data(), 8);
        EXPECT_EQ(ToHex(block), c.cipher) << c.key;
        bf.Decrypt(block.data(), block.data(), 8);
        EXPECT_EQ(ToHex(block), c.plain) << c.key;
    }
}

TEST(Blowfish, StandardWordOrderGivesThePublishedVector) {
    Blowfish bf;
    Bytes key(8, 0);
    bf.SetKey(key.data(), 8);
    uint32_t left = 0, right = 0;
    // This call works on two 32-bit values and replaces them, so no byte order is involved.
    // Encrypt stores the same left word, 4EF99745, with its low byte first, as 45 97 F9 4E.
    bf.EncryptWords(left, right);
    EXPECT_EQ(left, 0x4EF99745u);
    EXPECT_EQ(right, 0x6198DD78u);
}

TEST(Blowfish, MatchesOpenSslOnRandomKeysAndData) {
    std::mt19937 rng(303);
    // Blowfish mixes the key into 18 words of 4 bytes, 72 bytes in all. The lengths up to 80 cover
    // short keys that must be repeated as well as keys with bytes beyond those 72.
    for (size_t keyLength = 1; keyLength <= 80; ++keyLength) {
        Bytes key = RandomData(rng, keyLength), iv = RandomData(rng, 8);
        // Between 1 and 20 whole blocks of 8 bytes, since the partial block has its own test.
        Bytes data = RandomData(rng, 8 * (1 + rng() % 20)), out(data.size());
        Blowfish bf;
        bf.SetKey(key.data(), uint32_t(key.size()));

        bf.Encrypt(data.data(), out.data(), uint32_t(data.size()));
        ASSERT_EQ(out, OpenSslBlowfishLe(key, data, true)) << keyLength;
        bf.Decrypt(data.data(), out.data(), uint32_t(data.size()));
        ASSERT_EQ(out, OpenSslBlowfishLe(key, data, false)) << keyLength;

        Bytes chain = iv;
        bf.EncryptCBC(data.data(), out.data(), data.size(), chain.data());
        // Passing the vector selects CBC in the oracle; without it the calls above compare single
        // blocks. The test works on the copy in chain, so iv keeps its first value.
        ASSERT_EQ(out, OpenSslBlowfishLe(key, data, true, &iv)) << keyLength;
        chain = iv;
        Bytes inPlace = data;
        bf.DecryptCBC(inPlace.data(), inPlace.data(), inPlace.size(), chain.data());
        ASSERT_EQ(inPlace, OpenSslBlowfishLe(key, data, false, &iv)) << keyLength;

        // The wrapper checks the interface's chaining with 8-byte blocks too, where the AES test
        // covers it with 16.
        BlocksOnly blocksOnly(bf);
        chain = iv;
        blocksOnly.EncryptCBC(data.data(), out.data(), data.size(), chain.data());
        ASSERT_EQ(out, OpenSslBlowfishLe(key, data, true, &iv)) << keyLength;
    }
}

TEST(Blowfish, PartialLastBlockIsZeroFilled) {
    std::mt19937 rng(9);
    Bytes key = RandomData(rng, 16), data = RandomData(rng, 20);
    Blowfish bf;
    bf.SetKey(key.data(), 16);
    // 20 bytes are rounded up to 24. The filling with 0xEE shows that the last block is written in
    // full, because leftover bytes would not match the oracle.
    Bytes out(24, 0xEE);
    bf.Encrypt(data.data(), out.data(), 20);
    Bytes padded = data;
    // The four added zero bytes stand for the missing part of the third block. AES differs here:
    // it reads the whole block from the caller's buffer.
    padded.resize(24, 0);
    EXPECT_EQ(out, OpenSslBlowfishLe(key, padded, true));
}

TEST(Blowfish, KeyingTwiceEqualsKeyingOnce) {
    Bytes key = FromHex("0123456789ABCDEF"), other = FromHex("FEDCBA9876543210");
    Blowfish once, twice;
    once.SetKey(key.data(), 8);
    // Keying changes the cipher's tables, so SetKey must start again from the initial ones.
    // Anything left from the other key, or from the first use of the same key, would change the
    // result.
    twice.SetKey(other.data(), 8);
    twice.SetKey(key.data(), 8);
    twice.SetKey(key.data(), 8);
    Bytes a(16, 0x33), b(16, 0x33);
    once.Encrypt(a.data(), a.data(), 16);
    twice.Encrypt(b.data(), b.data(), 16);
    EXPECT_EQ(a, b);
}

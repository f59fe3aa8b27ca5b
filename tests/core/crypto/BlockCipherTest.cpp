// AES-256 and Blowfish against published vectors and OpenSSL, including the chaining forms
// used by the cipher modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/crypto/AES.h"
#include "core/crypto/Blowfish.h"
#include "tests/core/crypto/CryptoOracle.h"

using namespace Tresora::Security;
using namespace CryptoTest;

namespace {

// A full 32-byte key. The short-length test uses it again with the same plaintext block, so it can
// expect the same published ciphertext.
const char* kFipsKey = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

// SP 800-38A F.2.5 / F.2.6 (CBC-AES256).
const char* kSpKey = "603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4";
const char* kSpIv = "000102030405060708090A0B0C0D0E0F";
// Four 16-byte blocks, written in upper case because the tests compare this text directly with
// what ToHex returns.
const char* kSpPlain =
    "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
    "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710";
const char* kSpCipher =
    "F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D"
    "39F23369A9D9BACFA530E26304231461B2EB05E2C39BE9FCDA6C19078C6A9D1B";

class AesTest : public ::testing::Test {
protected:
    // Callers pass the result of FromHex as a temporary that is gone before the first block is
    // encrypted, so the tests rely on SetKey having taken all it needs from the key bytes by the
    // time it returns.
    std::unique_ptr<AES> Keyed(const Bytes& key) {
        auto aes = std::make_unique<AES>();
        aes->SetKey(key.data(), uint32_t(key.size()));
        return aes;
    }
};

// A cipher that only has the block operations, so the chaining comes from IBlockCipher.
class BlocksOnly : public IBlockCipher {
public:
    // EncryptCBC and DecryptCBC are deliberately not overridden: a call to either on this wrapper
    // runs the interface's own version, even when the inner cipher has a faster one. Adding an
    // override here would make the chaining tests compare a cipher with itself.
    explicit BlocksOnly(IBlockCipher& inner) : m_inner(inner) {}
    void SetKey(const unsigned char* k, uint32_t n) override { m_inner.SetKey(k, n); }
    void Encrypt(const unsigned char* i, unsigned char* o, uint32_t n) override { m_inner.Encrypt(i, o, n); }
    void Decrypt(const unsigned char* i, unsigned char* o, uint32_t n) override { m_inner.Decrypt(i, o, n); }
    // Passing the inner size on lets one wrapper serve both AES with 16-byte blocks and Blowfish
    // with 8-byte ones.
    int32_t GetBlockSize() const override { return m_inner.GetBlockSize(); }

private:
    // Held by reference and not owned, so the keyed cipher must outlive the wrapper; keying the
    // wrapper keys that same object.
    IBlockCipher& m_inner;
};

}  // namespace

TEST_F(AesTest, Fips197AppendixC3) {
    auto aes = Keyed(FromHex(kFipsKey));
    Bytes block = FromHex("00112233445566778899AABBCCDDEEFF");
    // Input and output are the same buffer, so this also checks that a block can be encrypted in
    // place; the decryption below then starts from that result.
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
        // The same iv buffer goes into both calls: the first leaves its last ciphertext block
        // there, and the second block run continues from it. A fresh vector here would break the
        // chain at the split.
        aes->EncryptCBC(data.data() + split, out.data() + split, 64 - split, iv.data());
        EXPECT_EQ(ToHex(out), kSpCipher) << split;
        // The ciphertext is 128 hex digits, so the text from digit 96 on is its last 16 bytes, the
        // block that a further call would chain from.
        EXPECT_EQ(ToHex(iv), std::string(kSpCipher).substr(96));

        Bytes chain = FromHex(kSpIv), back = FromHex(kSpCipher);
        // Decrypting in place overwrites ciphertext that the next block still needs for its XOR,
        // so the cipher has to keep each ciphertext block before writing over it.
        aes->DecryptCBC(back.data(), back.data(), split, chain.data());
        aes->DecryptCBC(back.data() + split, back.data() + split, 64 - split, chain.data());
        EXPECT_EQ(ToHex(back), kSpPlain) << split;
    }
}

TEST_F(AesTest, DefaultChainingOfTheInterfaceMatches) {
    auto aes = Keyed(FromHex(kSpKey));
    BlocksOnly plain(*aes);
    Bytes iv = FromHex(kSpIv), data = FromHex(kSpPlain);
    plain.EncryptCBC(data.data(), data.data(), 64, iv.data());
    EXPECT_EQ(ToHex(data), kSpCipher);
    // Starts from the original vector again, because an encryption call may have moved iv on to
    // the last ciphertext block.
    Bytes chain = FromHex(kSpIv);
    plain.DecryptCBC(data.data(), data.data(), 64, chain.data());
    EXPECT_EQ(ToHex(data), kSpPlain);
}

TEST_F(AesTest, MatchesOpenSslOnRandomKeysAndData) {
    // A fixed seed keeps the generator's sequence the same from run to run, so a mismatch can be
    // reproduced.
    std::mt19937 rng(101);
    for (int round = 0; round < 40; ++round) {
        Bytes key = RandomData(rng, 32), iv = RandomData(rng, 16);
        size_t blocks = 1 + rng() % 40;  // covers libcrypto's 8-block decryption and its tail
        Bytes data = RandomData(rng, 16 * blocks), out(data.size());
        auto aes = Keyed(key);

        aes->Encrypt(data.data(), out.data(), uint32_t(data.size()));
        ASSERT_EQ(out, OpenSslAes256Ecb(key, data, true));
        // Decrypts the random data itself, not the ciphertext just made. A round trip would pass
        // if both directions were wrong in matching ways; comparing each with OpenSSL separately
        // does not.
        aes->Decrypt(data.data(), out.data(), uint32_t(data.size()));
        ASSERT_EQ(out, OpenSslAes256Ecb(key, data, false));

        // The call changes the vector it is given, and OpenSSL still needs the original iv, so
        // each direction works on a fresh copy.
        Bytes chain = iv;
        aes->EncryptCBC(data.data(), out.data(), data.size(), chain.data());
        ASSERT_EQ(out, OpenSslAes256Cbc(key, iv, data, true));
        chain = iv;
        Bytes inPlace = data;  // same buffer in and out
        aes->DecryptCBC(inPlace.data(), inPlace.data(), inPlace.size(), chain.data());
        ASSERT_EQ(inPlace, OpenSslAes256Cbc(key, iv, data, false));
    }
}

TEST_F(AesTest, ShortLengthsHandleWholeBlocks) {
    auto aes = Keyed(FromHex(kFipsKey));
    Bytes block = FromHex("00112233445566778899AABBCCDDEEFF");
    // A length is rounded up to whole blocks, with one block as the minimum: 0, 1, 15 and 16 all
    // give the full 16-byte result. The bytes beyond the stated length are read from the input
    // too, so both buffers need room for whole blocks.
    for (uint32_t length : {0u, 1u, 15u, 16u}) {
        Bytes out(16);
        aes->Encrypt(block.data(), out.data(), length);
        EXPECT_EQ(ToHex(out), "8EA2B7CA516745BFEAFC49904B496089") << length;
    }
    // Length 17 rounds up to two blocks. Equal plaintext blocks encrypt to equal ciphertext
    // without chaining, so the second half must match the first.
    Bytes two(32, 0x42), out(32, 0);
    aes->Encrypt(two.data(), out.data(), 17);
    EXPECT_EQ(Bytes(out.begin() + 16, out.end()), Bytes(out.begin(), out.begin() + 16));
    // Without this, an output left entirely at its initial zeros would also pass the comparison
    // above.
    EXPECT_NE(Bytes(out.begin() + 16, out.end()), Bytes(16, 0));
}

TEST_F(AesTest, ShortKeyReadsAsZeroFilled) {
    // Exactly 16 bytes on the heap: reading past them would be caught by the sanitizer.
    std::unique_ptr<unsigned char[]> key(new unsigned char[16]);
    Bytes full(32, 0);
    // Key bytes run 1, 8, 15 up to 106, none of them zero, so the real key differs clearly from
    // the zero filling in the upper half of full.
    for (int i = 0; i < 16; ++i) key[i] = full[i] = (unsigned char)(i * 7 + 1);
    AES shortKey, fullKey;
    shortKey.SetKey(key.get(), 16);
    fullKey.SetKey(full.data(), 32);
    Bytes a(16, 0x5A), b(16, 0x5A);
    shortKey.Encrypt(a.data(), a.data(), 16);
    fullKey.Encrypt(b.data(), b.data(), 16);
    EXPECT_EQ(a, b);
    // The two ciphers could agree and both be wrong, so the result is also checked against OpenSSL
    // with the filled-out key. The plaintext is built anew because a was encrypted in place.
    EXPECT_EQ(a, OpenSslAes256Ecb(full, Bytes(16, 0x5A), true));
}

// Eric Young's Blowfish test data, published big-endian: this format reads each 4-byte half
// little-endian, so the halves of plaintext, ciphertext and vector are turned around first.
namespace {

// Turns 0123456789ABCDEF into 67452301EFCDAB89. Applying it twice restores the input, so the same
// function serves both directions; a tail shorter than four bytes stays as it is.
Bytes ReverseHalves(Bytes b) {
    for (size_t i = 0; i + 4 <= b.size(); i += 4) std::reverse(b.begin() + i, b.begin() + i + 4);
    return b;
}

}  // namespace

TEST(Blowfish, PublishedEcbVectors) {
    struct Case { const char *key, *plain, *cipher; };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
        {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
        {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
        {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
        {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
        {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
        {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
        {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
        {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
        {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
        {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
        {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
        {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
        {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
        {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
        {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
        {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    };
    for (const Case& c : cases) {
        // Only the data is turned around; the key bytes go in exactly as published.
        Bytes key = FromHex(c.key), block = ReverseHalves(FromHex(c.plain));
        Blowfish bf;
        bf.SetKey(key.data(), uint32_t(key.size()));
        bf.Encrypt(block.data(), block.data(), 8);
        // ReverseHalves works on a copy, so block keeps the cipher's own byte order and can go
        // straight into the decryption below.
        EXPECT_EQ(ToHex(ReverseHalves(block)), c.cipher) << c.key << " " << c.plain;
        bf.Decrypt(block.data(), block.data(), 8);
        EXPECT_EQ(ToHex(ReverseHalves(block)), c.plain) << c.key << " " << c.plain;
    }
}

TEST(Blowfish, PublishedVectorsForKeysOfOneToTwentyFourBytes) {
    // The key is the first n bytes of F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677.
    const char* expected[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
        "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
        "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
        "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
        "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    const Bytes keyBytes = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    // The table has one entry per key length: n = 1 keys with F0 alone and reads expected[0], n =
    // 24 uses all the bytes and reads expected[23].
    for (size_t n = 1; n <= 24; ++n) {
        Blowfish bf;
        bf.SetKey(keyBytes.data(), uint32_t(n));
        Bytes block = ReverseHalves(FromHex("FEDCBA9876543210"));
        bf.Encrypt(block.data(), block.data(), 8);
        EXPECT_EQ(ToHex(ReverseHalves(block)), expected[n - 1]) << n << " key bytes";
    }
}

TEST(Blowfish, EmptyKeyKeysWithTheInitialTablesAlone) {
    // Mixing in no key bytes leaves the tables as zero key bytes do: the published vector of
    // the all-zero key.
    Blowfish bf;
    // SetKey has to accept a null pointer when the length is 0, without reading through it, and
    // still leave the cipher usable.
    bf.SetKey(nullptr, 0);
    Bytes block(8, 0);
    bf.Encrypt(block.data(), block.data(), 8);
    EXPECT_EQ(ToHex(ReverseHalves(block)), "4EF997456198DD78");
}

TEST(Blowfish, PublishedCbcVector) {
    // "7654321 Now is the time for " and its NUL, zero-filled to whole blocks.
    Bytes key = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
    Bytes data = ReverseHalves(FromHex(
        "37363534333231204E6F77206973207468652074696D6520666F722000000000"));
    // The vector is turned around like the data, since it is XORed with it byte by byte; turning
    // only one of them would mix mismatched bytes.
    Bytes chain = ReverseHalves(FromHex("FEDCBA9876543210"));
    Blowfish bf;
    bf.SetKey(key.data(), uint32_t(key.size()));
    bf.EncryptCBC(data.data(), data.data(), data.size(), chain.data());
    EXPECT_EQ(ToHex(ReverseHalves(data)),
              "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
}

TEST(Blowfish, StandardWordOrderGivesThePublishedVector) {
    Blowfish bf;
    Bytes key(8, 0);
    bf.SetKey(key.data(), 8);
    uint32_t left = 0, right = 0;
    // The halves are passed as numbers rather than bytes, so no order has to be turned around: the
    // results read exactly like the first row of the ECB table, 4EF99745 and 6198DD78.
    bf.EncryptWords(left, right);
    EXPECT_EQ(left, 0x4EF99745u);
    EXPECT_EQ(right, 0x6198DD78u);
}

TEST(Blowfish, MatchesOpenSslOnRandomKeysAndData) {
    std::mt19937 rng(303);
    // Blowfish has 18 subkeys of 4 bytes, so at most 72 key bytes can be mixed in. Lengths 73 to
    // 80 check that the surplus is handled as the OpenSSL reference handles it.
    for (size_t keyLength = 1; keyLength <= 80; ++keyLength) {
        Bytes key = RandomData(rng, keyLength), iv = RandomData(rng, 8);
        Bytes data = RandomData(rng, 8 * (1 + rng() % 20)), out(data.size());
        Blowfish bf;
        bf.SetKey(key.data(), uint32_t(key.size()));

        bf.Encrypt(data.data(), out.data(), uint32_t(data.size()));
        ASSERT_EQ(out, OpenSslBlowfishLe(key, data, true)) << keyLength;
        bf.Decrypt(data.data(), out.data(), uint32_t(data.size()));
        ASSERT_EQ(out, OpenSslBlowfishLe(key, data, false)) << keyLength;

        Bytes chain = iv;
        bf.EncryptCBC(data.data(), out.data(), data.size(), chain.data());
        // Passing a vector makes the reference chain the blocks; the calls above without one
        // compare plain block encryption.
        ASSERT_EQ(out, OpenSslBlowfishLe(key, data, true, &iv)) << keyLength;
        chain = iv;
        Bytes inPlace = data;
        bf.DecryptCBC(inPlace.data(), inPlace.data(), inPlace.size(), chain.data());
        ASSERT_EQ(inPlace, OpenSslBlowfishLe(key, data, false, &iv)) << keyLength;

        // Runs the interface's own chaining over 8-byte blocks, which must give the same
        // ciphertext as Blowfish's EncryptCBC.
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
    // The 20 input bytes make two whole blocks and half of a third, so 24 bytes are written. The
    // 0xEE filling would show any output byte left untouched. Unlike the AES case, the missing
    // input counts as zeros and is not read from the buffer.
    Bytes out(24, 0xEE);
    bf.Encrypt(data.data(), out.data(), 20);
    Bytes padded = data;
    padded.resize(24, 0);
    EXPECT_EQ(out, OpenSslBlowfishLe(key, padded, true));
}

TEST(Blowfish, KeyingTwiceEqualsKeyingOnce) {
    Bytes key = FromHex("0123456789ABCDEF"), other = FromHex("FEDCBA9876543210");
    Blowfish once, twice;
    once.SetKey(key.data(), 8);
    // Keying alters the cipher's tables, so each SetKey must begin again from the initial ones.
    // The other key would show through if it did not, and the repeated key below would be mixed in
    // twice.
    twice.SetKey(other.data(), 8);
    twice.SetKey(key.data(), 8);
    twice.SetKey(key.data(), 8);
    Bytes a(16, 0x33), b(16, 0x33);
    once.Encrypt(a.data(), a.data(), 16);
    twice.Encrypt(b.data(), b.data(), 16);
    EXPECT_EQ(a, b);
}

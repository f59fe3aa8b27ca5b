/*
 * Checks the rules of the cipher settings object: which combinations its constructor keeps, what
 * LoadDefaults takes from the stored cipher setting, and which sizes follow from the cipher and
 * hash ids. The last test covers the hex conversion helpers, including what they leave in the
 * output buffer when the input is bad.
 */
#include <gtest/gtest.h>

#include "core/settings/CipherSettings.h"
#include "platform/SettingsStore.h"

using namespace Tresora::Security;

TEST(CipherSettings, ValidationTable) {
    struct Case { int cipher, hash, keyLength, version; bool kept; };
    // Kept rows use ciphers 0 and 1, hashes 0 to 2 and key lengths 16, 32, 64 and 128. A single
    // bad field replaces all four: {1, 1, 28, 6} ends up with hash 2 and key length 32.
    const Case cases[] = {
        {1, 2, 32, 6, true},   {0, 0, 16, 9, true},   {1, 1, 32, 5, true},  {0, 2, 64, 1, true},
        {1, 2, 128, 6, true},  {1, 2, 48, 6, false},  {1, 1, 28, 6, false}, {2, 2, 32, 6, false},
        {-1, 2, 32, 6, false}, {1, 3, 32, 6, false},  {1, -1, 32, 6, false}, {1, 2, 0, 6, false},
    };
    for (const Case& c : cases) {
        CipherSettings s(c.cipher, c.hash, c.keyLength, c.version);
        if (c.kept) {
            EXPECT_EQ(s.GetCipherId(), c.cipher);
            EXPECT_EQ(s.GetHashId(), c.hash);
            EXPECT_EQ(s.GetKeyLength(), c.keyLength);
            EXPECT_EQ(s.GetVersion(), c.version);
        } else {
            EXPECT_TRUE(s.Equals(CipherSettings(1, 2, 32, 6))) << c.cipher << "," << c.hash << "," << c.keyLength;
        }
    }
}

TEST(CipherSettings, DefaultsFollowTheCipherSetting) {
    CipherSettings s;
    s.LoadDefaults();
    EXPECT_TRUE(s.Equals(CipherSettings(1, 2, 32, 6)));
    // Assigning through this object changes the stored setting, which the next LoadDefaults reads.
    // The test sets it back to 1 at the end.
    CRegDWORD cipher = CipherSettings::CipherRegistryValue();
    cipher = 0;
    s.LoadDefaults();
    EXPECT_EQ(s.GetCipherId(), 0);
    EXPECT_EQ(s.GetBlockSize(), 8);
    cipher = 1;
}

TEST(CipherSettings, SizesAndEquality) {
    CipherSettings s(0, 0, 16, 6);
    EXPECT_EQ(s.GetBlockSize(), 8);
    EXPECT_EQ(CipherSettings(1, 2, 32, 6).GetBlockSize(), 16);
    // Construction alone is not LoadDefaults: the block size is 8 here, but 16 after loading
    // defaults from an empty store.
    EXPECT_EQ(CipherSettings().GetBlockSize(), 8);
    EXPECT_EQ(CipherSettings(1, 0, 16, 6).GetHashKeyLength(), 16);
    // The hash id decides this length, not the key length of 32.
    EXPECT_EQ(CipherSettings(1, 1, 32, 6).GetHashKeyLength(), 28);
    EXPECT_EQ(CipherSettings(1, 2, 32, 6).GetHashKeyLength(), 32);
    CipherSettings a(1, 2, 32, 6), b(1, 2, 32, 6);
    a.SetOriginalSize(10);
    EXPECT_TRUE(a.Equals(b)) << "the original size is not compared";
    EXPECT_FALSE(a.Equals(CipherSettings(1, 2, 32, 5)));
    a.ClearHashId();
    a.SetKeyLength16();
    EXPECT_TRUE(a.Equals(CipherSettings(1, 0, 16, 6)));
}

TEST(Hex, RoundTripsAndRejections) {
    const unsigned char bytes[] = {0x00, 0xAB, 0x7f, 0xff};
    EXPECT_EQ(BytesToHex(bytes, 2), "00AB");
    EXPECT_EQ(BytesToHex(bytes, 4), "00AB7FFF");
    EXPECT_EQ(BytesToHex(bytes, 0), "");
    unsigned char out[4] = {0};
    // The last argument counts hex digits, not output bytes.
    EXPECT_TRUE(HexToBytes("00ab", out, 4));
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0xAB);
    for (int i = 0; i < 256; ++i) {
        unsigned char b = (unsigned char)i, back = 0;
        std::string h = BytesToHex(&b, 1);
        ASSERT_TRUE(HexToBytes(h.c_str(), &back, 2));
        EXPECT_EQ(back, b);
    }
    EXPECT_FALSE(HexToBytes("0G", out, 2));
    EXPECT_FALSE(HexToBytes("ABC", out, 3)) << "odd count";
    unsigned char partial[3] = {0, 0, 0};
    // The pairs are "11", " 2" and "33". The first is converted, then the space ends the call.
    EXPECT_FALSE(HexToBytes("11 233", partial, 6));
    EXPECT_EQ(partial[0], 0x11) << "bytes before the bad pair are written";
    unsigned char guard[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(HexToBytes("0102", guard, 4));
    EXPECT_EQ(guard[2], 0xEE) << "no terminating zero";
}

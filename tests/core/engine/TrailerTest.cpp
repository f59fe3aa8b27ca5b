// The trailer: writing version 6, reading versions 1 to 6, and the reader's bounds.
#include <gtest/gtest.h>

#include "core/engine/CFileHeader.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/core/engine/LegacyFileWriter.h"
#include "tests/support/TempDir.h"

using Tresora::Security::CFileHeader;
using Tresora::Security::CipherSettings;
using Tresora::Security::ReadCipherSettings;

namespace {

// Thirty-two bytes as 64 hexadecimal digits. Versions 3 to 6 store the key check in this form in
// front of the trailer, while version 2 stores the bytes raw.
const std::string kExampleCheck = "A1D02B95BE5E9916F9DF65FF793E584FB84CBA5DC3B9BE85D5FA45356286583D";
const std::string kExampleIv = "000102030405060708090A0B0C0D0E0F";
const std::string kExampleName = "B3D33FD713D8DF4226024E8F41482970";
// BuildTrailer leaves the key check out, yet the length field counts it: 64 digits of key check,
// 67 characters from the first comma to the end of the name, 17 for the seven numbers with their
// commas, 5 for the length with its comma and 6 for the last comma and the tag make 159. The two
// adjacent commas enclose an empty hint.
const std::string kExampleTrailer =
    "," + kExampleIv + ",," + kExampleName + ",20,12,6,1,2,32,0, 159,<tkk>";

// The size goes along with the pointer because a raw key check may contain zero bytes, so the text
// cannot be taken as zero-terminated.
CFileHeader ParseText(const std::string& text) {
    CFileHeader h;
    h.Parse(text.data(), text.size());
    return h;
}

// A trailer of the writer's layout, with the separator and every field given.
std::string TrailerText(const std::string& check, char sep, const std::string& iv,
                        const std::string& hint, const std::string& name, const std::string& rest) {
    std::string text = check + sep + iv + sep + hint + sep + name + sep;
    // Callers write the numbers with commas whatever separator is under test, and the commas are
    // exchanged here. In order the numbers are original size, pad count, version, cipher id, hash
    // id and key length, then one more field that these tests do not look at.
    for (char c : rest) text += c == ',' ? sep : c;
    text += sep;
    char len[8];
    // The length runs from the key check to the end of the tag, so the ten characters still to
    // come are added: four for the number, one separator and five for the tag.
    snprintf(len, sizeof len, "%4d", int(text.size() + 10));
    return text + len + sep + "<tkk>";
}

}  // namespace

TEST(Trailer, WritesTheVersion6Layout) {
    std::string check = EngineTest::FromHex(kExampleCheck);
    CFileHeader h("", reinterpret_cast<const unsigned char*>(check.data()), kExampleName, 20, 12, 6,
                  1, 2, 32, kExampleIv);
    EXPECT_EQ(h.BuildTrailer(), kExampleTrailer);

    // The key check has to be put in front again before parsing, since the length of 159 includes
    // it.
    CFileHeader back = ParseText(kExampleCheck + kExampleTrailer);
    EXPECT_EQ(back.GetKeyCheck(), std::vector<unsigned char>(check.begin(), check.end()));
    EXPECT_EQ(back.GetIV(), kExampleIv);
    EXPECT_EQ(back.GetHint(), "");
    EXPECT_EQ(back.GetEncryptedName(), kExampleName);
    EXPECT_EQ(back.GetOriginalSize(), 20);
    EXPECT_EQ(back.GetPadCount(), 12);
    EXPECT_EQ(back.GetVersion(), 6);
    EXPECT_EQ(back.GetCipherId(), 1);
    EXPECT_EQ(back.GetHashId(), 2);
    EXPECT_EQ(back.GetKeyLength(), 32);
}

TEST(Trailer, HintIsHexadecimalFromVersion4AndTextBefore) {
    for (int version = 3; version <= 6; ++version) {
        SCOPED_TRACE(version);
        std::string check(32, 'k');
        CFileHeader h("abc", reinterpret_cast<const unsigned char*>(check.data()), "00", 1, 15,
                      version, 1, 2, 32, kExampleIv);
        std::string trailer = h.BuildTrailer();
        // Versions 3 and 4 use the byte 0xA9 as separator, versions 5 and 6 a comma. The hint
        // changes form one version earlier than the separator, so version 4 has a hexadecimal hint
        // between 0xA9 bytes.
        const char sep = version >= 5 ? ',' : char(0xA9);
        EXPECT_EQ(trailer[0], sep);
        EXPECT_NE(trailer.find(std::string(1, sep) + (version >= 4 ? "616263" : "abc") + sep),
                  std::string::npos);
        CFileHeader back = ParseText(EngineTest::ToHex(check) + trailer);
        EXPECT_EQ(back.GetHint(), "abc");
        EXPECT_EQ(back.GetVersion(), version);
        EXPECT_EQ(back.GetIV(), kExampleIv);
    }
}

TEST(Trailer, Version3HintMayHoldAnySeparatorCharacter) {
    const std::string check(64, 'A');
    // A version 3 hint is plain text and may contain the separator itself, as "p\xA9q" does, so
    // counting separators from the front would shift the name and the numbers. An '@' in the hint
    // must not turn the file into version 1 either.
    for (std::string hint : {"a@b", "x,y,z", "p\xA9q", "@", ",", "\xA9\xA9", "plain"}) {
        SCOPED_TRACE(hint);
        CFileHeader h = ParseText(
            TrailerText(check, char(0xA9), kExampleIv, hint, "AB12", "5,11,3,1,2,32,0"));
        EXPECT_EQ(h.GetVersion(), 3);
        EXPECT_EQ(h.GetCipherId(), 1);
        EXPECT_EQ(h.GetKeyLength(), 32);
        EXPECT_EQ(h.GetIV(), kExampleIv);
        // GetHintField gives the field as it is stored, before any decoding.
        EXPECT_EQ(h.GetHintField(), hint);
        EXPECT_EQ(h.GetEncryptedName(), "AB12");
        // Each pair of the 64 digits "AA" is one byte, which leaves 32 bytes of 0xAA.
        EXPECT_EQ(h.GetKeyCheck(), std::vector<unsigned char>(32, 0xAA));
    }
}

TEST(Trailer, RawKeyCheckOfVersion2MayHoldAnyByte) {
    // The explicit count of 9 keeps the leading zero byte, at which a plain literal would end.
    // With 23 filler bytes the key check reaches 32 bytes, and it holds a comma, the other
    // separators and even the tag.
    std::string check = std::string("\0,\xA9@<tkk>", 9) + std::string(23, '\x01');
    CFileHeader h =
        ParseText(TrailerText(check, ',', kExampleIv, "hint", "AB12", "5,11,2,1,2,32,0"));
    EXPECT_EQ(h.GetVersion(), 2);
    EXPECT_EQ(h.GetCipherId(), 1);
    EXPECT_EQ(h.GetKeyCheck(), std::vector<unsigned char>(check.begin(), check.end()));
    EXPECT_EQ(h.GetHint(), "hint");
    EXPECT_EQ(h.GetOriginalSize(), 5);
}

TEST(Trailer, AtSignMarksVersion1) {
    // The separator '@': Blowfish, key length 16, whatever the fields say.
    CFileHeader h = ParseText(
        TrailerText(std::string(16, 'r'), '@', kExampleIv, "h", "AB", "5,11,2,1,2,32,0"));
    // The fields claim version 2, cipher 1 and key length 32; the separator overrides all three.
    EXPECT_EQ(h.GetVersion(), 1);
    EXPECT_EQ(h.GetKeyLength(), 16);
    EXPECT_EQ(h.GetCipherId(), 0);
    // A trailer that mixes separators is read by counting fields, where any '@' means version 1.
    std::string mixed = std::string(16, 'r') + ",iv,h@AB,5,11,2,1,2,32,0,  45,<tkk>";
    CFileHeader m = ParseText(mixed);
    EXPECT_EQ(m.GetVersion(), 1);
    EXPECT_EQ(m.GetKeyLength(), 16);
    EXPECT_EQ(m.GetEncryptedName(), "AB");
    EXPECT_EQ(m.GetOriginalSize(), 5);
}

TEST(Trailer, KeyLengthOfHashId1) {
    CipherSettings defaults;
    defaults.LoadDefaults();
    // The key check grows with the key length: 32 bytes need 64 digits here, and 28 bytes need the
    // 56 digits used below. Hash id 1 is valid with both lengths, so the length must come from its
    // field and not from the hash id.
    CFileHeader h32 = ParseText(TrailerText(std::string(64, '0'), ',', kExampleIv, "", "AB",
                                            "5,11,6,1,1,32,0"));
    CipherSettings s = h32.GetCipherSettings();
    EXPECT_EQ(s.GetHashId(), 1);
    EXPECT_EQ(s.GetKeyLength(), 32);
    CFileHeader h28 = ParseText(TrailerText(std::string(56, '0'), ',', kExampleIv, "", "AB",
                                            "5,11,6,0,1,28,0"));
    EXPECT_TRUE(h28.GetCipherSettings().Equals(defaults));
}

TEST(Trailer, HintDecodingIsBounded) {
    struct Case { std::string field; std::string hint; };
    const Case cases[] = {
        {std::string(4000, '7'), std::string(511, 'w')},  // 2000 bytes stored, 511 read
        {"6162ZZ63", "ab"},                                // stops at a foreign character
        {"61620063", "ab"},                                // ends at a zero byte
        {"616", "a"},                                      // an odd digit is dropped
        {"436166E9", "Caf\xC3\xA9"},                       // Windows-1252 becomes UTF-8
        {"436166C3A9", "Caf\xC3\xA9"},                     // UTF-8 stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.substr(0, 16));
        // The longest case still fits the four-character length field: its trailer, key check
        // included, comes to 4128 characters.
        CFileHeader h = ParseText(
            TrailerText(std::string(64, '0'), ',', kExampleIv, c.field, "AB", "5,11,6,1,2,32,0"));
        EXPECT_EQ(h.GetHint(), c.hint);
    }
}

TEST(Trailer, ReadRefusesUnusableLengthFields) {
    TestSupport::TempDir dir;
    struct Case { std::string data; bool usable; };
    // The tail of number, separator and tag takes 10 bytes, so a file of this body and one tail is
    // 42 bytes long. That makes 42 the largest usable length and 10, the bare tail, the smallest.
    const std::string body(32, 'b');
    const Case cases[] = {
        {"", false},
        {"<tkk>", false},
        {"abc,<tkk>", false},                 // shorter than ten bytes
        {body + "ABCD,<tkk>", false},         // four letters
        {body + "   0,<tkk>", false},
        {body + "  -7,<tkk>", false},
        {body + "   9,<tkk>", false},         // shorter than its own tail
        {body + "9999,<tkk>", false},         // beyond the file
        {body + "  43,<tkk>", false},         // one byte beyond the file
        {body + "  42,<tkk>", true},          // the whole file
        {body + "  10,<tkk>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        std::string path = dir / "f";
        TestSupport::WriteFile(path, c.data);
        CFile f(path, CFile::modeRead);
        CFileHeader h;
        // The result speaks for the length field only: a length of 10 is accepted although no
        // other field fits into it.
        EXPECT_EQ(h.Read(f), c.usable);
        // Read leaves the position at the end of the file whether it succeeds or fails, so a
        // caller must seek before reading content.
        EXPECT_EQ(f.GetPosition(), int64_t(c.data.size()));
        if (!c.usable) {
            // An existing file without a usable trailer yields fallback settings instead of an
            // exception: cipher 0, hash id 0, key length 16, version 2.
            EXPECT_TRUE(ReadCipherSettings(path).Equals(CipherSettings(0, 0, 16, 2)));
        }
    }
}

TEST(Trailer, ReadCipherSettingsOfFiles) {
    TestSupport::TempDir dir;
    // Unlike an unusable trailer, a file that cannot be opened is an error the caller has to
    // catch.
    EXPECT_THROW(ReadCipherSettings(dir / "missing"), CFileException);
    EngineTest::LegacyFile f;
    f.password = "pw";
    f.plaintext = "hello";
    f.cipherId = 0;
    f.version = 4;
    TestSupport::WriteFile(dir / "x.t2p", EngineTest::BuildEncryptedFile(f));
    CipherSettings s = ReadCipherSettings(dir / "x.t2p");
    // Hash id 2 and key length 32 are what LegacyFile holds when a test does not set them. The
    // original size is checked apart because the settings compared with are built without one.
    EXPECT_TRUE(s.Equals(CipherSettings(0, 2, 32, 4)));
    EXPECT_EQ(s.GetOriginalSize(), 5);
}

/*
 * Checks the length-prefixed strings of the library's archive format from both sides. Handmade
 * bytes go through ArchiveReader first, both well-formed and cut short, to fix what it accepts and
 * where it stops. ArchiveWriter's output is then compared byte for byte with that of a separate
 * Python oracle and read back field by field. Fields carry no tags, so a reader must ask for them
 * in the order they were written.
 */
#include <gtest/gtest.h>

#include "app/library/ArchiveReader.h"
#include "app/library/ArchiveWriter.h"
#include "tests/app/library/Oracle.h"
#include "tests/support/TempDir.h"

namespace {

using LibraryTest::Hex;
using LibraryTest::Unhex;

// Reads one string from the start of bytes. If pos is given it receives the reader's position,
// whether or not the read succeeded.
bool ReadOne(const std::string& bytes, CString& s, size_t* pos = nullptr) {
    ArchiveReader in(bytes.data(), bytes.size());
    const bool ok = in.ReadString(s);
    if (pos) *pos = in.Position();
    return ok;
}

TEST(Archive, StringsReadBackFromEveryPrefixForm) {
    // The writer's shortest prefixes, and the longer ones other writers may use.
    struct Case {
        // A length prefix followed by the characters. In ff0300, ff says that a two-byte length
        // follows, and 0300 is 3 in little-endian order. After fffeff the length counts UTF-16
        // units, so 02 stands for four bytes.
        std::string bytes;
        std::string text;
    } cases[] = {
        {Unhex("03") + "abc", "abc"},
        {Unhex("ff0300") + "abc", "abc"},
        {Unhex("ffffff03000000") + "abc", "abc"},
        {Unhex("ffffffffffffff0300000000000000") + "abc", "abc"},
        // Windows-1252 bytes that are not UTF-8.
        {Unhex("04") + "caf\xe9", "caf\xc3\xa9"},
        {Unhex("04") + "\x80\x93x\x9f", "\xe2\x82\xac\xe2\x80\x9cx\xc5\xb8"},
        // The wide form with each length form: "h\u00e9" and a surrogate pair (U+1F600).
        {Unhex("fffeff02") + Unhex("6800e900"), "h\xc3\xa9"},
        {Unhex("fffeffff0200") + Unhex("6800e900"), "h\xc3\xa9"},
        {Unhex("fffeffffffff02000000") + Unhex("3dd800de"), "\xf0\x9f\x98\x80"},
        // Lone surrogates become U+FFFD.
        {Unhex("fffeff02") + Unhex("00dc4100"), "\xef\xbf\xbd" "A"},
        {Unhex("fffeff01") + Unhex("3dd8"), "\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        CString s;
        size_t pos = 0;
        ASSERT_TRUE(ReadOne(c.bytes, s, &pos)) << Hex(c.bytes);
        EXPECT_EQ(s, c.text) << Hex(c.bytes);
        EXPECT_EQ(pos, c.bytes.size()) << Hex(c.bytes);
    }
}

TEST(Archive, LengthsPastTheEndFailWithoutConsuming) {
    // Either the prefix itself is cut off or it announces more than is there: fffeff03 needs six
    // bytes and finds five.
    const std::string cases[] = {
        Unhex("05") + "abcd",
        Unhex("ff"),
        Unhex("ff0001"),
        Unhex("ffffffffffffff"),
        Unhex("ffffffffffffffffffffffffffff7f") + "x",  // 2^63 - 1 characters announced
        Unhex("fffeffffffffffffffffffffffffff3f") + "xy",  // a wide length whose bytes overflow
        Unhex("fffeff03") + "abcde",
    };
    for (const auto& bytes : cases) {
        ArchiveReader in(bytes.data(), bytes.size());
        CString s;
        EXPECT_FALSE(in.ReadString(s)) << Hex(bytes);
        // A failed read gives back the prefix too, leaving the reader where it began.
        EXPECT_EQ(in.Position(), 0u) << Hex(bytes);
    }
}

TEST(Archive, WriterPrefixesMatchThePythonOracle) {
    // One record per length, the string as its path: the oracle's file and ours agree.
    const size_t lengths[] = {0, 254, 255, 0xFFFD, 0xFFFE, 70000};
    ArchiveWriter w;
    w.WriteI32(static_cast<int32_t>(std::size(lengths)));
    std::string json = "[";
    for (size_t n : lengths) {
        w.WriteString(std::string(n, 'p'));
        w.WriteString("");
        w.WriteByte(0);
        w.WriteByte(0);
        w.WriteString("");
        w.WriteString("");
        json += (json.size() > 1 ? "," : "") + ("[\"" + Hex(std::string(n, 'p')) + "\",\"\",0,0,\"\",\"\"]");
    }
    json += "]";
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "records.json", json);
    const std::string got(w.Bytes().begin(), w.Bytes().end());
    EXPECT_TRUE(got == Unhex(LibraryTest::Oracle({"library", dir / "records.json"})));

    ArchiveReader in(got.data(), got.size());
    int32_t count = 0;
    ASSERT_TRUE(in.ReadI32(count));
    for (size_t n : lengths) {
        CString s;
        ASSERT_TRUE(in.ReadString(s));
        EXPECT_EQ(s.size(), n);
        // The five fields after the path: numbers 1 and 2 are bytes, the others strings.
        for (int i = 0; i < 5; ++i) {
            uint8_t b;
            CString t;
            ASSERT_TRUE(i == 1 || i == 2 ? in.ReadByte(b) : in.ReadString(t));
        }
    }
    EXPECT_TRUE(in.AtEnd());
}

}  // namespace

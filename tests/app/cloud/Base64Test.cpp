// Base64 decoding against the RFC 4648 vectors and coreutils base64.
#include <gtest/gtest.h>

#include <random>

#include "app/cloud/Base64.h"
#include "tests/app/cloud/CloudTestSupport.h"

namespace {

TEST(Base64, Rfc4648VectorsAndRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"Zg==", "f"},         {"Zm8=", "fo"},       {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
        // Fewer than four characters left over are ignored.
        {"Zm9vYmFyYmF", "foobar"}, {"Zm9", ""},
        {"+/+/", "\xFB\xFF\xBF"},
    };
    for (const auto& c : cases) {
        // The preset text tells an overwritten result from an untouched one: success must replace
        // it even for empty input, and failure must leave it alone.
        CString out = "unchanged";
        EXPECT_TRUE(Base64Decode(c.first, out)) << c.first;
        EXPECT_EQ(out, c.second) << c.first;
    }
    // A character outside the alphabet fails the whole call even where it would be a leftover, as
    // in Zm9v!, where one character follows a full group.
    for (const char* bad : {"Zm9v!", "Zm 9v", "Zm9v\n", "Zm-_"}) {
        CString out = "unchanged";
        EXPECT_FALSE(Base64Decode(bad, out)) << bad;
        EXPECT_EQ(out, "unchanged");
    }
}

TEST(Base64, DecodesWhatCoreutilsEncodes) {
    std::mt19937 rng(4648);
    for (int i = 0; i < 40; ++i) {
        std::string path = "/home/u";
        for (int n = int(rng() % 60); n > 0; --n) path += char(1 + rng() % 255);  // no NUL
        int rc = -1;
        // -w0 stops base64 from wrapping at 76 characters. The longest path, 7 + 59 = 66 bytes,
        // encodes to 88, and the decoder refuses newlines.
        std::string encoded = CloudTest::RunWithInput({"base64", "-w0"}, path, &rc);
        ASSERT_EQ(rc, 0);
        CString out;
        ASSERT_TRUE(Base64Decode(encoded, out)) << encoded;
        EXPECT_EQ(out, path);
    }
}

}  // namespace

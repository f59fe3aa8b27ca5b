// Hostile and broken trailers: every reader gives a result code or its failure text, never a
// crash or a read outside the data (this test runs in the sanitizer build too), and nothing is
// written outside the output folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "core/engine/CFileHeader.h"
#include "core/engine/EncryptedFileUtils.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/core/engine/LegacyFileWriter.h"
#include "tests/support/TempDir.h"

using namespace EngineTest;
namespace S = Tresora::Security;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// The pieces of a version 6 file made for the password "secret".
struct Pieces {
    // The body is the data in front of the trailer; the others are trailer fields kept as text, so
    // that a case can put them back unchanged or damage them.
    std::string body, check, iv, name;
};

// The last 10 bytes are the four-character length, a separator and the five-character tag. The
// length counts the whole trailer including these 10 bytes, so it also tells where the body ends.
// Fields are found by counting commas, which works because the file passed in has no hint that
// could add one.
Pieces Split(const std::string& file) {
    const int t = std::stoi(file.substr(file.size() - 10, 4));
    Pieces p;
    p.body = file.substr(0, file.size() - size_t(t));
    std::string trailer = file.substr(file.size() - size_t(t));
    std::vector<std::string> f;
    size_t start = 0;
    // Runs one step past the end so that the last piece, which has no comma after it, is pushed
    // too.
    for (size_t i = 0; i <= trailer.size(); ++i)
        if (i == trailer.size() || trailer[i] == ',') f.push_back(trailer.substr(start, i - start)), start = i + 1;
    p.check = f[0], p.iv = f[1], p.name = f[3];
    return p;
}

// check S iv S hint S name S size S pad S version S cipher S hash S keylen S reserved S len S tag,
// with the length field computed unless given.
std::string Assemble(const std::string& body, std::map<int, std::string> fields, char sep = ',',
                     const std::string& length = "") {
    std::string text;
    // An index missing from the map gives an empty field, so the number of separators stays the
    // same.
    for (int i = 0; i <= 10; ++i) text += fields[i] + sep;
    char len[16];
    // The added 10 stands for the length field, its separator and the tag. A text of 200
    // characters gives " 210", padded to the four places that readers expect.
    snprintf(len, sizeof len, "%4d", int(text.size() + 10));
    return body + text + (length.empty() ? std::string(len) : length) + sep + "<tkk>";
}

// The defaults describe the file made in the test below: 20 bytes of plaintext and 12 of padding
// make 32, two whole 16-byte blocks.
std::map<int, std::string> Fields(const Pieces& p, size_t size = 20, int pad = 12) {
    return {{0, p.check}, {1, p.iv}, {2, ""},  {3, p.name}, {4, std::to_string(size)},
            {5, std::to_string(pad)}, {6, "6"}, {7, "1"}, {8, "2"}, {9, "32"}, {10, "0"}};
}

}  // namespace

TEST(CraftedTrailers, GiveCodesNeverCrashes) {
    LegacyFile valid;
    valid.password = "secret";
    valid.plaintext = std::string(20, 'p');
    valid.name = "out.txt";
    const Pieces p = Split(BuildEncryptedFile(valid));
    const std::string body(32, '\x5A');
    // Starts from the fields of a good file and replaces just the given ones, so a case fails for
    // the damage it names. An empty b means the original body.
    auto with = [&](std::map<int, std::string> changes, const std::string& b = "") {
        auto f = Fields(p);
        for (auto& [k, v] : changes) f[k] = v;
        return Assemble(b.empty() ? p.body : b, f);
    };
    // A chosen name goes through the writer, which builds the complete file for the password,
    // instead of being swapped in as field text.
    auto named = [&](const std::string& name) {
        LegacyFile f = valid;
        f.name = name;
        return BuildEncryptedFile(f);
    };
    // The two sizes used lie on either side of what a four-digit trailer length can state: 4500 is
    // accepted and 6000 gives -5.
    auto hinted = [&](size_t bytes) {
        LegacyFile f = valid;
        f.hint = std::string(bytes, 'h');
        return BuildEncryptedFile(f);
    };

    // Where more than one code is listed, the damage may pass or be noticed at different points,
    // and each of these results is acceptable. A single code pins the result.
    struct Case { std::string what; std::string data; std::set<int> codes; };
    // The length is needed because a bare "\0" literal would make an empty string.
    const std::string nul("\0", 1);
    // Some cases keep the length right on purpose: 200 commas plus the 10 closing bytes are the
    // 210 that "only separators" states, so the empty fields are what gets it rejected.
    const std::vector<Case> cases = {
        {"empty", "", {-4}},
        {"tag only", "<tkk>", {-4}},
        {"six bytes", "x<tkk>", {-5}},
        {"nine bytes", "abc,<tkk>", {-5}},
        {"length beyond file", body + "9999,<tkk>", {-5}},
        {"length zero", body + "   0,<tkk>", {-5}},
        {"length negative", body + "  -1,<tkk>", {-5}},
        {"length letters", body + "ABCD,<tkk>", {-5}},
        {"length field only", body + "  10,<tkk>", {-5}},
        {"only separators", body + std::string(200, ',') + " 210,<tkk>", {-5}},
        {"key length 0", with({{0, ""}, {9, "0"}}), {-5}},
        {"key length 128 md5", with({{0, std::string(256, 'A')}, {8, "0"}, {9, "128"}}), {-5}},
        {"key length 128 sha", with({{0, std::string(256, 'A')}, {9, "128"}}), {-5}},
        {"key length 64 short check", with({{9, "64"}}), {-5}},
        {"key length huge", with({{9, "2147483647"}}), {-5}},
        {"key length overflow", with({{9, "99999999999999999999"}}), {-5}},
        {"key length negative", with({{9, "-16"}}), {-5}},
        {"odd key check", with({{0, p.check.substr(1)}}), {-5}},
        {"foreign key check", with({{0, std::string(64, 'Z')}}), {-5}},
        {"foreign vector", with({{1, std::string(32, 'X')}}), {0, -16, -28}},
        {"odd vector", with({{1, "ABC"}}), {0, -16, -28}},
        {"huge size", with({{4, "9223372036854775807"}}), {-29}},
        {"size overflow", with({{4, "99999999999999999999999"}}), {-29}},
        {"negative size", with({{4, "-9223372036854775808"}}), {-29}},
        {"negative pad", with({{5, "-1"}}), {-29}},
        {"huge pad", with({{5, "2147483647"}}), {-29}},
        {"version 0", with({{6, "0"}}), {-5}},
        {"version negative", with({{6, "-3"}}), {-5}},
        {"version huge", with({{6, "2147483647"}}), {-21}},
        {"cipher out of range", with({{7, "7"}}), {0}},
        {"hash out of range", with({{8, "9"}}), {0}},
        {"garbage in numbers", with({{4, "20abc"}, {6, "6x"}}), {0}},
        {"zero bytes", with({{2, nul + "," + nul}}), {0}},
        {"odd name", with({{3, p.name.substr(1)}}), {0, -16}},
        {"foreign name", with({{3, "NOTHEX"}}), {0, -16}},
        {"long name field", with({{3, std::string(5000, 'F')}}), {0, -16, -28}},
        {"hint of 4500 bytes", hinted(4500), {0}},
        {"hint beyond the length field", hinted(6000), {-5}},
        {"body not whole blocks", with({}, p.body.substr(3)), {-16}},
        {"foreign separator", Assemble(p.body, Fields(p), 'X'), {-5}},
        {"at separators", Assemble(p.body, Fields(p), '@'), {-5}},
        {"name ../x", named("../x"), {0}},
        {"name a/b", named("a/b"), {0}},
        {"name ..", named(".."), {-16}},
    };
    TestSupport::TempDir dir;
    PromptRecorder prompts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = dir / "in";
        // Each case gets a new folder one level below the temporary one, so a file written through
        // a name such as "../x" would show up beside it.
        std::filesystem::create_directory(in);
        WriteFile(in + "/c.t2p", c.data);
        // The light readers first: they answer, whatever the trailer holds.
        (void)S::ReadPasswordHint(in + "/c.t2p");
        std::string name;
        (void)S::GetOriginalFileName("secret", in + "/c.t2p", name);
        (void)S::ReadCipherSettings(in + "/c.t2p");
        std::vector<std::string> found;
        S::FilterFilesByPassword("secret", {in + "/c.t2p"}, found, nullptr);

        // Has to follow the light readers, because a successful decryption replaces c.t2p and
        // would leave them nothing to open.
        Outcome d = Decrypt(in + "/c.t2p", "secret");
        EXPECT_TRUE(c.codes.count(d.code)) << "code " << d.code;
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"in"});
        std::vector<std::string> left = ListFolder(in);
        // Success leaves exactly one file, the output, and the source is gone. A failure leaves
        // the source alone in the folder with its bytes unchanged, so no partial output remains
        // either.
        if (d.code == 0) {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_NE(left[0], "c.t2p");
        } else {
            EXPECT_EQ(left, std::vector<std::string>{"c.t2p"});
            EXPECT_EQ(ReadFile(in + "/c.t2p"), c.data);
        }
        // The next case creates the folder again and counts its files, so leftovers would be taken
        // for its own output.
        std::filesystem::remove_all(in);
    }
}

TEST(CraftedTrailers, OverlongHintIsCutTo511Bytes) {
    TestSupport::TempDir dir;
    LegacyFile f;
    f.password = "secret";
    f.hint = std::string(4500, 'h');
    WriteFile(dir / "h.t2p", BuildEncryptedFile(f));
    // The hint is read before the decryption, which may remove the file. Both ways to the hint
    // must cut it at the same length.
    EXPECT_EQ(S::ReadPasswordHint(dir / "h.t2p"), std::string(511, 'h'));
    EXPECT_EQ(Decrypt(dir / "h.t2p").hint, std::string(511, 'h'));
}

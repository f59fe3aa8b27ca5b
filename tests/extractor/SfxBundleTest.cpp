// The payload of a self-extracting file's bundle, as the first stage reads it: every file in
// order, and a payload that is cut short or names a file outside its folder refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extractor/SfxBundle.h"

using Tresora::Utils::NextSfxPayloadFile;
using Tresora::Utils::SfxPayloadFile;
using Tresora::Utils::SfxPayloadKind;

namespace {

// Builds one payload record: a kind byte, the name's length in two bytes, the name, the size in
// eight bytes, then the data, with numbers stored lowest byte first. File(0, "liba.so", "abc") has
// 1 + 2 + 7 + 8 + 3 = 21 bytes. A size other than UINT64_MAX is written as given, which lets a
// test claim more data than there is.
std::string File(uint8_t kind, const std::string& name, const std::string& data,
                 uint64_t size = UINT64_MAX) {
    std::string out(1, char(kind));
    for (int i = 0; i < 2; ++i) out += char(name.size() >> (8 * i));
    out += name;
    if (size == UINT64_MAX) size = data.size();
    for (int i = 0; i < 8; ++i) out += char(size >> (8 * i));
    return out + data;
}

// Every file of payload; false at the first that cannot be read.
bool ReadAll(const std::string& payload, std::vector<SfxPayloadFile>& files) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
    size_t pos = 0;
    while (pos < payload.size()) {
        SfxPayloadFile file;
        // Moves pos past the record it read, which is what brings the loop to its end. Files read
        // before a bad record stay in the list, and an empty payload succeeds with no files.
        if (!NextSfxPayloadFile(bytes, payload.size(), pos, file)) return false;
        files.push_back(file);
    }
    return true;
}

// The name of three dots is an ordinary file name and must pass, unlike one or two dots. The 70000
// bytes of the last file do not fit in 16 bits, so a size read too narrowly would show.
TEST(SfxBundlePayload, FilesInOrder) {
    const std::string payload = File(0, "libjpeg.so.62", "JPEG") + File(1, "...", "") +
                                File(2, "libTresoraExtractor.so", std::string(70000, 'w'));
    std::vector<SfxPayloadFile> files;
    ASSERT_TRUE(ReadAll(payload, files));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(std::string(files[0].name, files[0].nameLength), "libjpeg.so.62");
    EXPECT_EQ(files[0].kind, SfxPayloadKind::Library);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(files[0].data), files[0].size), "JPEG");
    EXPECT_EQ(std::string(files[1].name, files[1].nameLength), "...");
    EXPECT_EQ(files[1].kind, SfxPayloadKind::LibraryOverGtk);
    EXPECT_EQ(files[1].size, 0u);
    EXPECT_EQ(files[2].kind, SfxPayloadKind::Program);
    EXPECT_EQ(files[2].size, 70000u);
}

TEST(SfxBundlePayload, DamagedPayloadsAreRefused) {
    const std::string good = File(0, "liba.so", "abc");
    // The good record has 21 bytes, and the cuts leave 20, 14, 6 and 1 of them: one data byte
    // short, four of the eight size bytes, three of the seven letters, and the kind alone. In the
    // last case a whole record comes first, and the nine bytes after it end two bytes into the
    // second one's size.
    struct Case {
        const char* what;
        std::string payload;
    } cases[] = {
        {"unknown kind", File(3, "liba.so", "abc")},
        {"empty name", File(0, "", "abc")},
        {"a folder in the name", File(0, "lib/a.so", "abc")},
        {"the folder itself", File(0, ".", "abc")},
        {"the folder above", File(0, "..", "abc")},
        {"a NUL in the name", File(0, std::string("a\0b", 3), "abc")},
        {"cut in the data", good.substr(0, good.size() - 1)},
        {"cut in the size", good.substr(0, 1 + 2 + 7 + 4)},
        {"cut in the name", good.substr(0, 1 + 2 + 3)},
        {"cut after the kind", good.substr(0, 1)},
        {"a size past the end", File(0, "liba.so", "abc", uint64_t(1) << 62)},
        {"a second file cut short", good + File(2, "w.so", "wizard").substr(0, 9)},
    };
    for (const Case& c : cases) {
        std::vector<SfxPayloadFile> files;
        EXPECT_FALSE(ReadAll(c.payload, files)) << c.what;
    }
}

}  // namespace

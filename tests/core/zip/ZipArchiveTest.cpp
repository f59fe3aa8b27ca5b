// Zip archives read back by Python's zipfile and by unzip -t, which share no code with the
// writer; CRCs are checked against zlib's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/progress/ProgressItem.h"
#include "core/zip/ZipArchive.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Zip;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// Gives the same bytes for the same arguments, so a failure can be repeated. Bytes(3, 1) is 22,
// 153, 28: the last is 2 * 131 + 17 + 5 = 284, cut to its low eight bits. As 131 is odd, 256 bytes
// in a row hold each byte value once.
std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 17 + 5) & 0xFF);
    return s;
}

// Eight lower-case hex digits with leading zeros, the form in which the listing script's third
// column is compared. Empty data gives 00000000.
std::string Crc(const std::string& data) {
    char buf[16];
    snprintf(buf, sizeof buf, "%08lx",
             crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    return buf;
}

// The tests expect one line of tab-separated fields for each entry and then a last line "ok", so a
// listing has one line more than the archive has entries.
std::vector<std::string> PyList(const std::string& archive) {
    CString out;
    int code = Tresora::Platform::RunProcess(
        {"python3", std::string(TRESORA_TEST_DATA) + "/zip_list.py", archive}, out, size_t(64) << 20);
    // EXPECT is used because a fatal ASSERT cannot be placed in a function that returns a value.
    // The output is added to the message to show the script's error.
    EXPECT_EQ(code, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Here unzip reads the entries and checks their CRCs without extracting them; 0 means that it
// found no error.
int UnzipTest(const std::string& archive) {
    CString out;
    return Tresora::Platform::RunProcess({"unzip", "-tqq", archive}, out);
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    // An empty field between two tabs is kept, but a tab at the very end of the line gives no
    // further field.
    for (std::string x; std::getline(in, x, '\t');) f.push_back(x);
    return f;
}

// Hidden files count too, so a temporary file left beside the archive shows up whatever its name.
int Count(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// The descriptors of this process open on files in folder (a staged archive among them).
std::vector<std::string> OpenIn(const std::string& folder) {
    std::vector<std::string> open;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor may be closed between the listing and this read, so an unreadable link is
        // skipped and does not throw.
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        // The added slash keeps a folder such as /tmp/a from matching /tmp/ab. A file already
        // unlinked is still found, since Linux only appends a note to its old path.
        if (!ec && target.starts_with(folder + "/")) open.push_back(target);
    }
    return open;
}

}  // namespace

TEST(ZipArchive, EntriesAreStoredWithCrcTimeAndNames) {
    TempDir dir;
    struct Case {
        std::string file, name, data, expectName;
        bool utf8;
    };
    // The names cover the rewriting rules: backslashes become slashes, the empty, "." and ".."
    // parts are dropped, and a repeated name gets a number before its extension. So the third
    // b.t2p is stored as b_2.t2p. The data includes an empty file and one of 70000 bytes.
    const std::vector<Case> cases = {
        {"a.t2p", "Project\\sub\\a.txt.t2p", Bytes(17, 1), "Project/sub/a.txt.t2p", false},
        {"b.t2p", "b.t2p", "", "b.t2p", false},
        {"c.t2p", "Ünïcødé\\фото.jpg.t2p", Bytes(70000, 2), "Ünïcødé/фото.jpg.t2p", true},
        {"d.t2p", "\\.\\..\\x\\\\y.t2p", Bytes(16, 3), "x/y.t2p", false},
        {"e.t2p", "b.t2p", Bytes(15, 4), "b_1.t2p", false},
        {"f.t2p", "b.t2p", Bytes(1, 5), "b_2.t2p", false},
    };
    for (const auto& c : cases) WriteFile(dir / c.file, c.data);
    // A known modification time (local time, as zip stores it).
    struct tm t = {};
    // Months count from zero, so 6 is July, and -1 lets mktime find out whether summer time
    // applies. The seconds stay 0, which suits zip's steps of two seconds.
    t.tm_year = 2021 - 1900, t.tm_mon = 6, t.tm_mday = 4, t.tm_hour = 13, t.tm_min = 22, t.tm_isdst = -1;
    time_t when = mktime(&t);
    // The first time is the access time and the second the modification time, which is the one the
    // archive records.
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "a.t2p").c_str(), times, 0), 0);

    const std::string archive = dir / "out.zip";
    HZIP z = CreateZip(archive, nullptr);
    ASSERT_NE(z, nullptr);
    for (const auto& c : cases) ASSERT_EQ(ZipAdd(z, c.name, dir / c.file), 0) << c.name;
    EXPECT_FALSE(std::filesystem::exists(archive)) << "the archive appears only when closed";
    ASSERT_EQ(CloseZip(std::move(z)), 0);

    auto lines = PyList(archive);
    ASSERT_EQ(lines.size(), cases.size() + 1);
    EXPECT_EQ(lines.back(), "ok");
    for (size_t i = 0; i < cases.size(); ++i) {
        auto f = Split(lines[i]);
        ASSERT_EQ(f.size(), 6u) << lines[i];
        EXPECT_EQ(f[0], cases[i].expectName);
        EXPECT_EQ(f[1], std::to_string(cases[i].data.size()));
        EXPECT_EQ(f[2], Crc(cases[i].data));
        // Bit 0x800 of the entry's flags marks its name as UTF-8. It is expected only for the name
        // with characters outside ASCII.
        EXPECT_EQ((std::stoi(f[3]) & 0x800) != 0, cases[i].utf8) << f[0];
        EXPECT_EQ(f[4], "0") << "stored";
    }
    EXPECT_EQ(Split(lines[0])[5], "2021-07-04 13:22");
    EXPECT_EQ(UnzipTest(archive), 0);
    // The folder must hold the source files and the archive, and nothing else.
    EXPECT_EQ(Count(dir.path()), static_cast<int>(cases.size()) + 1) << "no staged file left";
}

TEST(ZipArchive, ReplacesAnOldArchiveOnlyWhenComplete) {
    TempDir dir;
    const std::string archive = dir / "out.zip";
    WriteFile(archive, "old archive");
    WriteFile(dir / "x", Bytes(100, 1));

    // Abandoned and broken archives keep the old one.
    HZIP z = CreateZip(archive, nullptr);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(ZipAdd(z, "x", dir / "x"), 0);
    DiscardZip(std::move(z));
    EXPECT_EQ(ReadFile(archive), "old archive");
    try {
        // The handle is declared inside the try block, so the throw destroys it while unwinding,
        // without a call of CloseZip or DiscardZip.
        HZIP dropped = CreateZip(archive, nullptr);
        ASSERT_NE(dropped, nullptr);
        ASSERT_EQ(ZipAdd(dropped, "x", dir / "x"), 0);
        throw std::runtime_error("the caller fails before closing");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadFile(archive), "old archive") << "a handle dropped by an exception is discarded";
    EXPECT_TRUE(OpenIn(dir.path()).empty()) << "and its staged output is closed";
    z = CreateZip(archive, nullptr);
    EXPECT_NE(ZipAdd(z, "missing", dir / "missing"), 0) << "a missing file is refused";
    ASSERT_EQ(ZipAdd(z, "x", dir / "x"), 0) << "and leaves the archive usable";
    ASSERT_EQ(CloseZip(std::move(z)), 0);
    EXPECT_EQ(UnzipTest(archive), 0);
    // One entry and the closing "ok": the refused file left no entry behind.
    EXPECT_EQ(PyList(archive).size(), 2u);
    EXPECT_EQ(Count(dir.path()), 2);

    // A throw from the progress step halfway through an entry breaks the archive, which is then
    // not written.
    struct Throwing : Tresora::UI::ProgressItem {
        // The exception must not leave ZipAdd, which reports it as a nonzero result. From then on
        // the archive counts as broken.
        void StepIt() override { throw std::runtime_error("injected"); }
        void Show(int) override {}
        void SetPos(int) override {}
        void SetRange(int, int) override {}
        void SetStep(int) override {}
        void SetLabelText(CString) override {}
    } throwing;
    const std::string before = ReadFile(archive);
    z = CreateZip(archive, nullptr);
    EXPECT_NE(ZipAdd(z, "x", dir / "x", &throwing), 0);
    // Closing has to fail as well. If it succeeded, an archive with half an entry would replace
    // the good one.
    EXPECT_NE(CloseZip(std::move(z)), 0);
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(Count(dir.path()), 2);

    // An empty archive is a valid zip with no entries.
    z = CreateZip(dir / "empty.zip", nullptr);
    ASSERT_EQ(CloseZip(std::move(z)), 0);
    auto lines = PyList(dir / "empty.zip");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ok");
}

TEST(ZipArchive, RefusesWhatItCannotWrite) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    // A null handle is how CreateZip reports failure, here for a target that is a folder, a parent
    // folder that does not exist, and a password.
    EXPECT_EQ(CreateZip(dir / "folder", nullptr), nullptr) << "never replaces a folder";
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_EQ(CreateZip(dir / "no/such/folder.zip", nullptr), nullptr);
    EXPECT_EQ(CreateZip(dir / "p.zip", "secret"), nullptr);
}

TEST(ZipArchive, Zip64PastSixtyFiveThousandEntries) {
    TempDir dir;
    WriteFile(dir / "x", "abc");
    const std::string archive = dir / "many.zip";
    HZIP z = CreateZip(archive, nullptr);
    ASSERT_NE(z, nullptr);
    // The entry count in the plain end record of a zip has 16 bits and ends at 65535, so 70000
    // entries need the Zip64 records. The same three-byte file is added each time, which keeps the
    // disk use small.
    const int n = 70000;
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(ZipAdd(z, "d/" + std::to_string(i) + ".t2p", dir / "x"), 0) << i;
    ASSERT_EQ(CloseZip(std::move(z)), 0);
    auto lines = PyList(archive);
    ASSERT_EQ(lines.size(), static_cast<size_t>(n) + 1);
    EXPECT_EQ(lines.back(), "ok");
    // Looking at the last entry shows that names and order hold beyond the 16-bit limit.
    EXPECT_EQ(Split(lines[n - 1])[0], "d/" + std::to_string(n - 1) + ".t2p");
    EXPECT_EQ(UnzipTest(archive), 0);
}

TEST(ZipArchive, Zip64EntryOfMoreThanFourGiB) {
    TempDir dir;
    struct statvfs vfs;
    ASSERT_EQ(statvfs(dir.path().c_str(), &vfs), 0);
    // The free space is blocks available to ordinary users times the block size. The cast makes
    // the product 64 bits wide before it is compared with 10737418240 bytes.
    if (static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize < (10ull << 30))
        GTEST_SKIP() << "needs 10 GiB free";
    const std::string big = dir / "big";
    // This is 4294967299 bytes. A 32-bit size field would keep only the 3, so a writer without
    // Zip64 would give a wrong size here.
    const off_t size = (4ll << 30) + 3;
    {
        FILE* f = fopen(big.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Extending the empty file sets its length without writing data. It reads back as zero
        // bytes and takes little room where the file system supports sparse files.
        ASSERT_EQ(ftruncate(fileno(f), size), 0);
        fclose(f);
    }
    HZIP z = CreateZip(dir / "big.zip", nullptr);
    ASSERT_NE(z, nullptr);
    // Entries are stored without compression, so the archive really grows to more than 4 GiB
    // although its content is all zeros.
    ASSERT_EQ(ZipAdd(z, "big.t2p", big), 0);
    ASSERT_EQ(CloseZip(std::move(z)), 0);
    std::filesystem::remove(big);
    auto lines = PyList(dir / "big.zip");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Split(lines[0])[1], std::to_string(size));
    EXPECT_EQ(lines.back(), "ok");
}

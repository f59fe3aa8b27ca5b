// The reading side of the self-extracting archive: archives from the writer and from an
// independent Python writer read back, and crafted archives refused without reading past the
// file or writing outside the destination.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/sfx/SelfExtractor.h"
#include "platform/Process.h"
#include "tests/core/sfx/SfxTestBytes.h"
#include "tests/support/TempDir.h"

using SfxTest::Hex;
using SfxTest::LE;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Each test makes an archive with the writer, with the Python script or byte by byte, then takes
// it through ReadDirectory and Extract, in that order, since Extract picks an entry by its index
// in the listing. Listings run from the last entry written back to the first, so index 0 is the
// newest. Results are checked through the returned code, the returned path and the bytes on disk,
// and Snapshot compares whole folder trees where nothing else may change. The stub provider is
// state shared by all CSelfExtractor objects, so the fixture clears it after each test.
std::string ReaderBytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    // 13 is odd, so any 256 neighbouring bytes are all different and a shifted or repeated block
    // shows up. The seed moves the start: seed 1 begins 6, 19, 32 and seed 2 begins 11, 24, 37.
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 13 + seed * 5 + 1) & 0xFF);
    return s;
}

struct Entry {
    std::string name, data;
};

// Entries are in the order they are written, the reverse of the order the reader lists them in.
// All strings but path are raw bytes and may hold zeros or text that is not UTF-8.
struct Archive {
    std::string path, stub, hint;
    std::vector<Entry> entries;
};

// Builds archives with the Python writer (tests/core/sfx/sfx_parse.py), names stored as given.
void PythonWrite(const std::vector<Archive>& archives) {
    std::vector<std::string> argv = {"python3", std::string(TRESORA_TEST_DATA) + "/sfx_parse.py",
                                     "write"};
    for (const Archive& a : archives) {
        // The first three arguments are the interpreter, the script and its command, so a longer
        // list means an archive came before and needs a separator.
        if (argv.size() > 3) argv.push_back("--");
        // Hexadecimal carries any byte through the command line, and Hex gives "-" for an empty
        // string, so no argument is empty.
        argv.insert(argv.end(), {a.path, Hex(a.stub), Hex(a.hint)});
        for (const Entry& e : a.entries) argv.push_back(Hex(e.name) + ":" + Hex(e.data));
    }
    std::string output;
    // A failed ASSERT leaves only this function. The calling test goes on and then fails where it
    // reads the archive.
    ASSERT_EQ(Tresora::Platform::RunProcess(argv, output), 0) << output;
}

void PythonWrite(const std::string& out, const std::string& stub, const std::string& hint,
                 const std::vector<Entry>& entries) {
    PythonWrite({{out, stub, hint, entries}});
}

// Every file, folder and link below root (links not followed) with its contents.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    // The map sorts by path, so two snapshots compare equal whatever order the file system lists
    // its entries in.
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const auto& p = it->path();
        // This test has to come first: is_directory() follows links, so a link to a folder would
        // otherwise be recorded as "dir" and its target lost.
        if (it->is_symlink())
            tree[p] = "link:" + fs::read_symlink(p).string();
        else if (it->is_directory())
            tree[p] = "dir";
        else
            tree[p] = ReadFile(p);
    }
    return tree;
}

class SfxReader : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too. A provider left set could refer to a local string of a test
    // that has ended.
    void TearDown() override { CSelfExtractor::SetStubProvider(nullptr); }
    TempDir dir;
};

TEST_F(SfxReader, ReadsWhatTheWriterWroteAndExtractsEachEntry) {
    const std::string stub = "stub bytes\n";
    // The span only points into stub, which therefore has to live until Create has returned.
    CSelfExtractor::SetStubProvider([&](int) -> std::span<const unsigned char> {
        return {reinterpret_cast<const unsigned char*>(stub.data()), stub.size()};
    });
    const std::string a = ReaderBytes(1000, 1), b = ReaderBytes(1001, 2);
    WriteFile(dir / "a", a);
    WriteFile(dir / "e", "");
    WriteFile(dir / "b", b);
    {
        // The writer is gone before the reader starts, so all that is checked below comes from the
        // file itself.
        CSelfExtractor writer;
        ASSERT_TRUE(writer.AddFile(dir / "a", "docs\\2020\\a.txt"));
        ASSERT_TRUE(writer.AddFile(dir / "e", "empty.txt"));
        ASSERT_TRUE(writer.AddFile(dir / "b", "C:\\x\\b.doc"));
        ASSERT_EQ(writer.Create(SfxStubResourceId, dir / "archive", " \t the hint \n"), SfxOk);
    }

    CSelfExtractor reader;
    ASSERT_EQ(reader.ReadDirectory(dir / "archive"), SfxOk);
    ASSERT_EQ(reader.GetEntryCount(), 3);
    // Last written first.
    const size_t s = stub.size();
    // Data follows the 11-byte stub in the order added: a at 11, the empty file at 1011 and b at
    // 1011 as well, because the empty one takes no room. The two files with content gain ".t2p"
    // and the empty one keeps its name.
    struct Want {
        std::string name;
        uint64_t offset, size;
    } want[] = {{"C:\\x\\b.doc.t2p", s + 1000, 1001}, {"empty.txt", s + 1000, 0},
                {"docs\\2020\\a.txt.t2p", s, 1000}};
    uint64_t records = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.GetEntry(i).GetName(), want[i].name);
        EXPECT_EQ(reader.GetEntry(i).GetOffset(), want[i].offset);
        EXPECT_EQ(reader.GetEntry(i).GetSize(), want[i].size);
        EXPECT_EQ(reader.GetEntry(i).GetPath(), "");
        // A record is 8 bytes of offset, 8 of size and 4 of name length, plus the name. Here that
        // is 34 + 29 + 39 = 102 bytes; the count, hint and marker are not part of it.
        records += 20 + want[i].name.size();
    }
    EXPECT_EQ(reader.GetDirectorySize(), records);
    EXPECT_EQ(reader.GetHint(), "the hint");

    // With and without a final slash; the folders named in the entry are made.
    const std::string dest = dir / "out";
    fs::create_directory(dest);
    const std::string destinations[] = {dest, dest + "/", dest + "/"};
    // The drive prefix is dropped and backslashes become folders, so "C:\x\b.doc.t2p" lands in x
    // below the destination.
    const std::string folders[] = {dest + "/x", dest, dest + "/docs/2020"};
    const std::string contents[] = {b, "", a};
    for (int i = 0; i < 3; ++i) {
        CString path;
        ASSERT_EQ(reader.Extract(i, destinations[i], path), SfxOk) << i;
        EXPECT_EQ(fs::path(path).parent_path(), folders[i]) << path;
        EXPECT_EQ(ReadFile(path), contents[i]);
        EXPECT_EQ(reader.GetEntryCount(), 3);
        // Removing each file leaves just the created folders for the snapshot after the loop.
        fs::remove(path);
    }
    // Only the folders are left.
    std::map<std::string, std::string> left = Snapshot(dest);
    EXPECT_EQ(left, (std::map<std::string, std::string>{{dest + "/x", "dir"},
                                                         {dest + "/docs", "dir"},
                                                         {dest + "/docs/2020", "dir"}}));
}

TEST_F(SfxReader, LargeEntryIsCopiedWhole) {
    CSelfExtractor::SetStubProvider([](int) -> std::span<const unsigned char> {
        // Static, because the returned span outlives the call. The length of 1 leaves out the
        // literal's closing zero.
        static const unsigned char stub[] = "S";
        return {stub, 1};
    });
    // An odd size, so a copy in even-sized blocks has to finish with a partial one.
    const std::string big = ReaderBytes(200001, 6);
    WriteFile(dir / "big", big);
    CSelfExtractor writer;
    ASSERT_TRUE(writer.AddFile(dir / "big", "big"));
    ASSERT_EQ(writer.Create(SfxStubResourceId, dir / "archive", ""), SfxOk);
    CSelfExtractor reader;
    ASSERT_EQ(reader.ReadDirectory(dir / "archive"), SfxOk);
    CString path;
    // The destination already holds the source file "big", so the result is read through the
    // returned path and not through a name assumed here.
    ASSERT_EQ(reader.Extract(0, dir.path(), path), SfxOk);
    EXPECT_EQ(ReadFile(path), big);
}

TEST_F(SfxReader, ReadsAnIndependentlyWrittenArchive) {
    const std::string a = ReaderBytes(3000, 3);  // hexadecimal on the command line
    // storedName and hint are the bytes put in the archive; the last three fields are what the
    // reader has to make of them. Bytes that are not valid UTF-8 are taken as Windows-1252, so
    // 0x80 comes back as E2 82 AC, while the valid pair C3 A9 stays as it is.
    struct Case {
        const char* what;
        std::string storedName, hint;
        std::string name, relative, wantHint;
    } cases[] = {
        {"sub-folders with both separators", "a\\b/c.t2p", "h", "a\\b/c.t2p", "a/b/c.t2p", "h"},
        {"drive prefix", "D:\\top\\f.t2p", "", "D:\\top\\f.t2p", "top/f.t2p", ""},
        {"hint field without a zero byte", "f", std::string(256, 'h'), "f", "f",
         std::string(256, 'h')},
        {"white space only", "f", " \t\n ", "f", "f", ""},
        {"Windows-1252 name and hint", "caf\xE9\\\x80.t2p", "\xE9t\xE9",
         "caf\xC3\xA9\\\xE2\x82\xAC.t2p", "caf\xC3\xA9/\xE2\x82\xAC.t2p", "\xC3\xA9t\xC3\xA9"},
        {"UTF-8 kept", "\xC3\xA9.t2p", "\xC3\xA9", "\xC3\xA9.t2p", "\xC3\xA9.t2p", "\xC3\xA9"},
    };
    std::vector<Archive> archives;
    // The number in the name is the count of archives so far, giving py0, py1 and so on; the
    // reading loop counts n the same way to find them again. All are collected first so that
    // Python starts once.
    for (const Case& c : cases)
        archives.push_back({dir / ("py" + std::to_string(archives.size())), "PYSTUB", c.hint,
                            {{"first", "1"}, {c.storedName, a}}});
    PythonWrite(archives);
    int n = 0;
    for (const Case& c : cases) {
        const std::string archive = dir / ("py" + std::to_string(n++));
        CSelfExtractor reader;
        ASSERT_EQ(reader.ReadDirectory(archive), SfxOk) << c.what;
        ASSERT_EQ(reader.GetEntryCount(), 2);
        EXPECT_EQ(reader.GetEntry(0).GetName(), c.name) << c.what;
        // "PYSTUB" takes 6 bytes and the data of "first" 1, so the second entry's data starts at
        // 7.
        EXPECT_EQ(reader.GetEntry(0).GetOffset(), 7u);
        EXPECT_EQ(reader.GetEntry(1).GetName(), "first");
        EXPECT_EQ(reader.GetHint(), c.wantHint) << c.what;

        const std::string dest = dir / "dest";
        // Several cases extract an entry named "f", so each starts with an empty destination.
        fs::remove_all(dest);
        fs::create_directory(dest);
        CString path, relative;
        ASSERT_EQ(reader.Extract(0, dest, path), SfxOk) << c.what;
        ASSERT_TRUE(CSelfExtractor::RelativeName(reader.GetEntry(0).GetName(), relative));
        EXPECT_EQ(relative, c.relative);
        // Only the folder is compared, which leaves the final file name to Extract.
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(dest + "/" + relative).parent_path());
        EXPECT_EQ(ReadFile(path), a) << c.what;
    }
}

TEST_F(SfxReader, HintOfAnUnreadableArchive) {
    CSelfExtractor reader;
    EXPECT_EQ(reader.ReadDirectory(dir / "missing"), SfxArchiveNotOpened);
    EXPECT_EQ(reader.GetEntryCount(), 0);
    // A fixed text stands for a hint that could not be read. An archive that was read but has a
    // blank hint gives an empty string instead.
    EXPECT_EQ(reader.GetHint(), "No hint available");
}

// Crafted archives: each gives a code, never a crash, a read past the file or a long loop, and
// nothing outside the destination changes. Run under ASan/UBSan in CI.
TEST_F(SfxReader, HostileArchivesAreRefused) {
    const std::string stub = "STUB";
    const std::string hintField(256, '\0');
    // The tail is 256 + 10 = 266 bytes. With the 4-byte count before it, the smallest archive is
    // 270 bytes, which the 269 and 270 byte cases test from both sides.
    const std::string tail = hintField + "!TRESORA2!";
    // The name's length comes after the name, so the directory can only be walked backwards from
    // the count.
    auto record = [](uint64_t offset, uint64_t size, const std::string& name) {
        return LE(offset, 8) + LE(size, 8) + name + LE(name.size(), 4);
    };
    // One entry: its data, record, count 1 and the tail.
    auto one = [&](const std::string& name, const std::string& data = "DATA") {
        return stub + data + record(stub.size(), data.size(), name) + LE(1, 4) + tail;
    };

    // When read is not SfxOk, extract is not used and the rows just fill it with SfxOk.
    struct Case {
        const char* what;
        std::string archive;
        SfxResult read;     // ReadDirectory
        SfxResult extract;  // Extract(0) when the read succeeds
    };
    const std::string good = one("ok.t2p");
    // Two rows turn on arithmetic. In "offset and size wrap" 4 + (2^64 - 2) overflows to 2, which
    // a plain check of the sum would accept. In "data over the directory" the data starts at 4 and
    // the record at 8, so a size of 5 runs one byte into the record.
    std::vector<Case> cases = {
        {"bad marker", good.substr(0, good.size() - 1) + "?", SfxMarkerMissing, SfxOk},
        {"269 bytes", std::string(259, 'x') + "!TRESORA2!", SfxMarkerMissing, SfxOk},
        {"270 bytes, count 0", LE(0, 4) + tail, SfxNoEntries, SfxOk},
        {"count 0", stub + LE(0, 4) + tail, SfxNoEntries, SfxOk},
        {"count 0xFFFFFFFF", stub + "DATA" + record(4, 4, "a") + LE(0xFFFFFFFF, 4) + tail,
         SfxDirectoryDamaged, SfxOk},
        {"one record too many", stub + "DATA" + record(4, 4, "a") + LE(2, 4) + tail,
         SfxDirectoryDamaged, SfxOk},
        {"L of 1001", stub + std::string(1001, 'n') + LE(1001, 4) + LE(1, 4) + tail,
         SfxDirectoryDamaged, SfxOk},
        {"L reaching before the start", stub + LE(0, 8) + LE(0, 8) + "n" + LE(900, 4) + LE(1, 4) + tail,
         SfxDirectoryDamaged, SfxOk},
        {"L reaching before the start, huge", stub + LE(0xFFFFFFFF, 4) + LE(1, 4) + tail,
         SfxDirectoryDamaged, SfxOk},
        {"offset past the end", stub + "DATA" + record(1u << 30, 4, "a") + LE(1, 4) + tail,
         SfxDirectoryDamaged, SfxOk},
        {"offset and size wrap", stub + "DATA" + record(4, UINT64_MAX - 1, "a") + LE(1, 4) + tail,
         SfxDirectoryDamaged, SfxOk},
        {"data over the directory", stub + "DATA" + record(4, 5, "a") + LE(1, 4) + tail,
         SfxDirectoryDamaged, SfxOk},
        {"good", good, SfxOk, SfxOk},
        {"..\\x", one("..\\x"), SfxOk, SfxOutputFailed},
        {"a\\..\\..\\x", one("a\\..\\..\\x"), SfxOk, SfxOutputFailed},
        {"\\x", one("\\x"), SfxOk, SfxOutputFailed},
        {"/x", one("/x"), SfxOk, SfxOutputFailed},
        {"C:\\..\\x", one("C:\\..\\x"), SfxOk, SfxOutputFailed},
        {"a\\\\b", one("a\\\\b"), SfxOk, SfxOutputFailed},
        {".\\x", one(".\\x"), SfxOk, SfxOutputFailed},
        {"trailing separator", one("a\\"), SfxOk, SfxOutputFailed},
        {"empty name", one(""), SfxOk, SfxOutputFailed},
        {"a NUL", one(std::string("a\0b", 3)), SfxOk, SfxOutputFailed},
        {"through the planted link", one("link\\x"), SfxOk, SfxOutputFailed},
        {"a file in the way", one("file\\x"), SfxOk, SfxOutputFailed},
    };

    // A sentinel tree around the destination, and a link inside it pointing out.
    const std::string box = dir / "box", dest = box + "/dest", outside = box + "/outside";
    fs::create_directories(dest);
    fs::create_directories(outside);
    // "..\x" would land on this file and "link\x" on the one in outside, so an escape changes the
    // snapshot.
    WriteFile(box + "/x", "sentinel x");
    WriteFile(outside + "/x", "sentinel outside");
    WriteFile(dest + "/file", "in the way");
    fs::create_symlink(outside, dest + "/link");
    // Taken once the tree is complete; the archive is written outside box, so rewriting it for
    // each case does not count as a change.
    const auto before = Snapshot(box);

    for (const Case& c : cases) {
        const std::string archive = dir / "archive";
        WriteFile(archive, c.archive);
        CSelfExtractor reader;
        EXPECT_EQ(reader.ReadDirectory(archive), c.read) << c.what;
        if (c.read != SfxOk) {
            EXPECT_EQ(reader.GetEntryCount(), 0) << c.what;
            CString path;
            // After a failed read, Extract reports the same code as ReadDirectory and leaves the
            // path empty.
            EXPECT_EQ(reader.Extract(0, dest, path), c.read) << c.what;
            EXPECT_EQ(path, "");
            continue;
        }
        CString path;
        EXPECT_EQ(reader.Extract(0, dest, path), c.extract) << c.what;
        if (c.extract == SfxOk) {
            EXPECT_EQ(ReadFile(path), "DATA");
            // The one file that is extracted has to go again, or the final snapshot would differ.
            fs::remove(path);
        }
        // Every archive that gets this far has one entry, so 1 and -1 are the nearest indexes
        // outside the range.
        EXPECT_EQ(reader.Extract(1, dest, path), SfxOutputFailed) << c.what;
        EXPECT_EQ(reader.Extract(-1, dest, path), SfxOutputFailed) << c.what;
    }
    EXPECT_EQ(Snapshot(box), before);
}

// Extract reads the archive as it is now: one cut short since it was listed gives nothing.
TEST_F(SfxReader, ExtractReadsTheArchiveAgain) {
    const std::string archive = dir / "archive";
    PythonWrite(archive, "STUB", "", {{"big.t2p", ReaderBytes(5000, 4)}});
    CSelfExtractor reader;
    ASSERT_EQ(reader.ReadDirectory(archive), SfxOk);
    // 100 bytes end inside the entry's data, so the marker is gone while the reader still holds
    // its listing of one entry.
    ASSERT_EQ(::truncate(archive.c_str(), 100), 0);
    const std::string dest = dir / "dest";
    fs::create_directory(dest);
    CString path;
    EXPECT_EQ(reader.Extract(0, dest, path), SfxMarkerMissing);
    EXPECT_TRUE(fs::is_empty(dest));
}

// A write that fails part way (the file-size limit makes write() fail) leaves no file.
TEST_F(SfxReader, FailedWriteLeavesNothing) {
    const std::string archive = dir / "archive", dest = dir / "dest";
    PythonWrite(archive, "STUB", "", {{"big.t2p", ReaderBytes(50000, 5)}});
    fs::create_directory(dest);
    // The limit is set in a child so that the other tests are not bound by it. The archive is
    // written before the fork for the same reason.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal kills the process; when it is ignored, write() returns an error
        // that Extract has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The entry is 50000 bytes, so the output fails after part of it is written. The limit
        // does not affect reading the larger archive.
        struct rlimit lim = {20000, 20000};
        setrlimit(RLIMIT_FSIZE, &lim);
        CSelfExtractor reader;
        // The child reports by exit status, a different one for each step, and uses _exit so that
        // it does not run the exit handlers it shares with the parent.
        if (reader.ReadDirectory(archive) != SfxOk) _exit(10);
        const auto openDescriptors = [] {
            // The iterator's own descriptor is counted too, but in both counts, so it cancels out.
            return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
        };
        const auto before = openDescriptors();
        CString path;
        if (reader.Extract(0, dest, path) != SfxOutputFailed || !path.empty()) _exit(11);
        _exit(openDescriptors() == before ? 0 : 12);  // 12: the output's descriptor is left open
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status, so this comes before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(dest));
}

}  // namespace

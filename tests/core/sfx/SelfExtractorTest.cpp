// The self-extracting archive writer: the layout byte for byte, read back by parsers that share
// no code with the writer (Python's struct, and a stub program that lists its own archive).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/Process.h"
#include "core/progress/ProgressItem.h"
#include "core/sfx/SelfExtractor.h"
#include "tests/core/sfx/SfxTestBytes.h"
#include "tests/support/TempDir.h"

using SfxTest::Hex;
using SfxTest::LE;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// Repeatable test data. Because 31 is odd, every run of 256 bytes holds each byte value once,
// zeros included, so text handling of the data would be noticed. The seed shifts the start: seed 1
// begins with 10, 41, 72.
std::string PackedBytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + seed * 7 + 3) & 0xFF);
    return s;
}

// Runs argv and returns its exit code and standard output.
std::pair<int, std::string> RunCapture(const std::vector<std::string>& argv) {
    std::string out;
    int code = Tresora::Platform::RunProcess(argv, out);
    return {code, out};
}

// Bare names of everything in the folder. Comparing two listings shows whether Create left a
// temporary or partial file behind.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The Python reader's view of an archive.
std::string Parse(const std::string& archive, size_t stubSize) {
    // The stub size is handed to the script, which shares no code with the writer. A failing
    // script fails the test through EXPECT, with its output as the message.
    auto [code, out] = RunCapture({"python3", std::string(TRESORA_TEST_DATA) + "/sfx_parse.py", archive,
                            std::to_string(stubSize)});
    EXPECT_EQ(code, 0) << out;
    return out;
}

// Gives each test a temporary folder and a stub of 37 bytes (19 + 3 + 15). The stub provider is
// static state of CSelfExtractor and its lambda holds this fixture's address, so TearDown has to
// remove it before the fixture is destroyed.
class SfxWriter : public ::testing::Test {
protected:
    void SetUp() override { UseStub("#!stub of the test\n\x01\x02\x03" + std::string(15, 'S')); }
    void TearDown() override { CSelfExtractor::SetStubProvider(nullptr); }

    void UseStub(const std::string& bytes) {
        // The provider returns a view into this member, so the member must keep its content while
        // an archive is being created.
        stub = bytes;
        CSelfExtractor::SetStubProvider([this](int id) -> std::span<const unsigned char> {
            // An empty span means that there is no such stub; Create then reports SfxStubMissing.
            if (id != SfxStubResourceId) return {};
            return {reinterpret_cast<const unsigned char*>(stub.data()), stub.size()};
        });
    }
    // Writes a source file into the test folder and returns its path, replacing a file of the same
    // name.
    std::string Source(const std::string& name, const std::string& content) {
        std::string p = dir / name;
        WriteFile(p, content);
        return p;
    }

    TempDir dir;
    std::string stub;
};

TEST_F(SfxWriter, OneEntryOfAHundredBytesIsLaidOutExactly) {
    ASSERT_EQ(stub.size(), 37u);
    std::string data = PackedBytes(100, 1);
    CSelfExtractor sfx;
    ASSERT_TRUE(sfx.AddFile(Source("plain", data), "a.txt"));
    std::string out = dir / "out.bin";
    ASSERT_EQ(sfx.Create(SfxStubResourceId, out, ""), SfxOk);

    // The order is stub, data, then the entry's record: offset 37 and size 100 in 8 bytes each,
    // the name, and its length 9 in 4 bytes. The entry count, the 256-byte hint field and the
    // 10-byte end mark follow. Because the name length comes after the name, the records can be
    // read backwards from the end.
    std::string expected = stub + data + LE(37, 8) + LE(100, 8) + "a.txt.t2p" + LE(9, 4) +
                           LE(1, 4) + std::string(256, '\0') + "!TRESORA2!";
    EXPECT_EQ(ReadFile(out), expected);
    EXPECT_EQ(Parse(out, stub.size()), "count 1\nhint " + std::string(512, '0') + "\nentry 37 100 " +
                                           Hex("a.txt.t2p") + " " + Hex(data) + "\n");

    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // The output is a program, so it needs its execute bits. The mask 07777 also shows that no
    // set-user-id, set-group-id or sticky bit is present.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"plain", "out.bin"}));
}

TEST_F(SfxWriter, SeveralEntriesInOrderAnEmptyOneKeepsItsName) {
    std::string x = PackedBytes(10, 2), y = PackedBytes(70000, 3);  // y spans more than one copy buffer
    CSelfExtractor sfx;
    ASSERT_TRUE(sfx.AddFile(Source("x", x), "x.doc"));
    ASSERT_TRUE(sfx.AddFile(Source("e", ""), "empty.txt"));
    ASSERT_TRUE(sfx.AddFile(Source("y", y), "C:\\docs\\y.pdf"));
    EXPECT_EQ(sfx.GetEntryCount(), 3);
    std::string out = dir / "several";
    ASSERT_EQ(sfx.Create(SfxStubResourceId, out, "my hint"), SfxOk);

    size_t s = stub.size();
    // Two hex digits for each byte: "my hint" takes 7 of the 256 bytes, which leaves 249 zero
    // bytes or 498 digits.
    std::string hintHex = Hex("my hint") + std::string(2 * (256 - 7), '0');
    // With a stub of 37 bytes, x starts at 37, and both the empty entry and y start at 47. Only
    // entries with data get the ".t2p" suffix.
    EXPECT_EQ(Parse(out, s),
              "count 3\nhint " + hintHex + "\n" +
                  "entry " + std::to_string(s) + " 10 " + Hex("x.doc.t2p") + " " + Hex(x) + "\n" +
                  // the empty entry sits where the next one's data starts
                  "entry " + std::to_string(s + 10) + " 0 " + Hex("empty.txt") + " -\n" +
                  "entry " + std::to_string(s + 10) + " 70000 " + Hex("C:\\docs\\y.pdf.t2p") + " " +
                  Hex(y) + "\n");
    // The entries keep the names they were given; a second archive is the same.
    EXPECT_EQ(sfx.GetEntry(0).GetName(), "x.doc");
    // Create must not change the entries. If it stored the suffixed names in them, this second
    // archive would carry ".t2p" twice.
    std::string again = dir / "again";
    ASSERT_EQ(sfx.Create(SfxStubResourceId, again, "my hint"), SfxOk);
    EXPECT_EQ(ReadFile(again), ReadFile(out));
}

TEST_F(SfxWriter, HintFieldIsCutAndPaddedWithZeros) {
    std::string e2 = "\xC3\xA9";  // U+00E9, two bytes
    struct Case {
        std::string hint, stored;
    } cases[] = {
        {"", ""},
        {"short", "short"},
        {std::string(255, 'h'), std::string(255, 'h')},
        {std::string(300, 'h'), std::string(255, 'h')},
        // 400 bytes of two-byte characters: the cut falls inside the 128th, which is dropped
        {[&] { std::string s; for (int i = 0; i < 200; ++i) s += e2; return s; }(),
         [&] { std::string s; for (int i = 0; i < 127; ++i) s += e2; return s; }()},
    };
    for (const Case& c : cases) {
        CSelfExtractor sfx;
        ASSERT_TRUE(sfx.AddFile(Source("in", "data"), "n"));
        std::string out = dir / "h";
        ASSERT_EQ(sfx.Create(SfxStubResourceId, out, c.hint), SfxOk);
        std::string file = ReadFile(out);
        // The field is followed only by the 10-byte end mark, so it starts 266 bytes before the
        // end. At most 255 bytes of hint are stored, which leaves room for a closing zero; the
        // two-byte characters stop at 127 of them, 254 bytes.
        std::string field = file.substr(file.size() - 266, 256);
        EXPECT_EQ(field, c.stored + std::string(256 - c.stored.size(), '\0')) << c.hint.size();
    }
}

TEST_F(SfxWriter, AddFileRefusesWhatCannotBeStored) {
    std::string data = Source("d", "abc");
    std::string empty = Source("z", "");
    CSelfExtractor sfx;
    EXPECT_FALSE(sfx.AddFile(dir / "missing", "m"));
    EXPECT_FALSE(sfx.AddFile(dir.path(), "folder"));
    EXPECT_FALSE(sfx.AddFile(data, ""));
    EXPECT_FALSE(sfx.AddFile(data, std::string(997, 'n')));  // 1001 bytes with ".t2p"
    EXPECT_TRUE(sfx.AddFile(data, std::string(996, 'n')));   // exactly 1000
    EXPECT_TRUE(sfx.AddFile(empty, std::string(1000, 'n')));  // no suffix for an empty file
    // Refused calls leave no entry behind; only the last two were added.
    EXPECT_EQ(sfx.GetEntryCount(), 2);
}

TEST_F(SfxWriter, RefusalsCreateNoFile) {
    std::string in = Source("in", "payload");
    std::string link = dir / "hardlink";
    // A hard link is a second name for the same file, so comparing path texts would not reveal
    // that the output is also the source.
    ASSERT_EQ(::link(in.c_str(), link.c_str()), 0);
    // Taken after the link is made, so it is part of the expected listing.
    auto before = Listing(dir.path());

    {
        CSelfExtractor none;
        EXPECT_EQ(none.Create(SfxStubResourceId, dir / "out", "h"), SfxNoEntries);
    }
    struct Case {
        const char* what;
        std::string output;
        int stubId;
        SfxResult expected;
    } cases[] = {
        {"unknown stub", dir / "out", 7, SfxStubMissing},
        {"output is the source", in, SfxStubResourceId, SfxOutputFailed},
        {"output is a link of the source", link, SfxStubResourceId, SfxOutputFailed},
        {"output folder missing", dir / "no/out", SfxStubResourceId, SfxOutputFailed},
        {"output is a folder", dir.path(), SfxStubResourceId, SfxOutputFailed},
    };
    for (const Case& c : cases) {
        CSelfExtractor sfx;
        ASSERT_TRUE(sfx.AddFile(in, "in"));
        EXPECT_EQ(sfx.Create(c.stubId, c.output, "h"), c.expected) << c.what;
    }
    // With no provider at all the result is the same as for an unknown stub id.
    CSelfExtractor::SetStubProvider(nullptr);
    {
        CSelfExtractor sfx;
        ASSERT_TRUE(sfx.AddFile(in, "in"));
        EXPECT_EQ(sfx.Create(SfxStubResourceId, dir / "out", "h"), SfxStubMissing);
    }
    EXPECT_EQ(Listing(dir.path()), before);
    // Two of the cases named this file as the output, directly or through its link, and its
    // content must have survived both.
    EXPECT_EQ(ReadFile(in), "payload");
}

TEST_F(SfxWriter, SourceChangedAfterAddingFailsAndKeepsTheOldOutput) {
    std::string out = Source("out", "previous archive");
    struct Case {
        const char* what;
        void (*change)(const std::string& path);
    } cases[] = {
        {"removed", [](const std::string& p) { ::unlink(p.c_str()); }},
        {"shorter", [](const std::string& p) { WriteFile(p, "12"); }},
        {"longer", [](const std::string& p) { WriteFile(p, "1234567890"); }},
    };
    for (const Case& c : cases) {
        // Written afresh in each round, because the round before removed or changed the second
        // file. The first one stays intact, so the failure has to come from the second.
        std::string first = Source("first", "first"), second = Source("second", "12345");
        CSelfExtractor sfx;
        ASSERT_TRUE(sfx.AddFile(first, "first"));
        ASSERT_TRUE(sfx.AddFile(second, "second"));
        c.change(second);
        // AddFile saw 5 bytes. A file of 2 or 10 bytes by the time of Create is refused just like
        // a missing one, since the recorded size would no longer fit the data.
        EXPECT_EQ(sfx.Create(SfxStubResourceId, out, ""), SfxInputNotOpened) << c.what;
        EXPECT_EQ(ReadFile(out), "previous archive") << c.what;
        auto names = Listing(dir.path());
        // Both sources are taken out of the listing, as the second may or may not exist. What
        // remains must be the old output alone, without a temporary file.
        names.erase("first");
        names.erase("second");
        EXPECT_EQ(names, (std::set<std::string>{"out"})) << c.what;
    }
}

TEST_F(SfxWriter, ReplacesAnExistingOutput) {
    std::string out = Source("out", "old");
    ::chmod(out.c_str(), 0600);
    CSelfExtractor sfx;
    ASSERT_TRUE(sfx.AddFile(Source("in", "new data"), "in"));
    ASSERT_EQ(sfx.Create(SfxStubResourceId, out, ""), SfxOk);
    // The data of the first entry starts directly behind the stub.
    EXPECT_EQ(ReadFile(out).substr(stub.size(), 8), "new data");
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // The mode 0600 of the replaced file is not carried over.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// The file bar follows the archive's data to 100; a throw from it part way leaves the old
// output and nothing beside it.
TEST_F(SfxWriter, ProgressReachesTheEndAndAThrowFromItKeepsTheOldOutput) {
    // Records each position it is given, or throws once the bar reaches 50, when part of the data
    // has been handled.
    struct Bar : Tresora::UI::ProgressItem {
        std::vector<int> positions;
        bool throwHalfway = false;
        void StepIt() override {}
        void Show(int) override {}
        void SetPos(int pos) override {
            if (throwHalfway && pos >= 50) throw std::runtime_error("injected");
            positions.push_back(pos);
        }
        void SetRange(int, int) override {}
        void SetStep(int) override {}
        void SetLabelText(CString) override {}
    } bar;
    std::string out = Source("out", "previous archive");
    std::string a = Source("a", PackedBytes(300000, 1)), b = Source("b", PackedBytes(100000, 2));
    const auto before = Listing(dir.path());
    {
        CSelfExtractor sfx;
        ASSERT_TRUE(sfx.AddFile(a, "a") && sfx.AddFile(b, "b"));
        sfx.progress = &bar;
        bar.throwHalfway = true;
        EXPECT_THROW(sfx.Create(SfxStubResourceId, out, ""), std::runtime_error);
        EXPECT_EQ(ReadFile(out), "previous archive");
        // The exception passes through Create to the caller, and the unfinished file has to be
        // gone by then.
        EXPECT_EQ(Listing(dir.path()), before);
    }
    CSelfExtractor sfx;
    ASSERT_TRUE(sfx.AddFile(a, "a") && sfx.AddFile(b, "b"));
    sfx.progress = &bar;
    bar.throwHalfway = false;
    // Drops the positions of the interrupted run; they would spoil the ordering check below.
    bar.positions.clear();
    ASSERT_EQ(sfx.Create(SfxStubResourceId, out, ""), SfxOk);
    ASSERT_GT(bar.positions.size(), 2u);
    // Rising positions across both sources show that the bar counts the whole archive and does not
    // start again at the second file.
    EXPECT_TRUE(std::is_sorted(bar.positions.begin(), bar.positions.end()));
    EXPECT_EQ(bar.positions.front(), 0);
    EXPECT_EQ(bar.positions.back(), 100);
}

// A write that fails part way (the file-size limit makes write() fail with EFBIG) leaves no
// partial program behind.
TEST_F(SfxWriter, FailedWriteLeavesNoPartialFile) {
    std::string in = Source("in", PackedBytes(200000, 4));
    auto before = Listing(dir.path());
    // The signal setting and the size limit apply to a whole process, so they are changed in a
    // child only.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ ends the process at the limit. Ignored, it lets write() return the
        // error that Create has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit of 100000 bytes lies inside the 200000 bytes of data, so the failure comes
        // after part of the file has been written.
        struct rlimit lim = {100000, 100000};
        setrlimit(RLIMIT_FSIZE, &lim);
        CSelfExtractor sfx;
        if (!sfx.AddFile(in, "in")) _exit(10);
        // Exit code 11 means that Create gave another result than SfxOutputFailed, and 10 above
        // that the source could not be added.
        _exit(sfx.Create(SfxStubResourceId, dir / "out", "") == SfxOutputFailed ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Checked in the parent: the child's Create had to remove its partial file itself, as _exit
    // does no cleaning up.
    EXPECT_EQ(Listing(dir.path()), before);
}

// The archive appended to a real program: it runs and finds its entries through its own file.
TEST_F(SfxWriter, StubListsItsOwnEntries) {
    // Replaces the text stub from SetUp with a real executable, so the finished archive can be
    // started.
    UseStub(ReadFile(SFX_TEST_STUB));
    std::string a = PackedBytes(1234, 5), b = PackedBytes(3, 6);
    CSelfExtractor sfx;
    ASSERT_TRUE(sfx.AddFile(Source("a", a), "folder\\a.doc"));
    ASSERT_TRUE(sfx.AddFile(Source("e", ""), "e.txt"));
    ASSERT_TRUE(sfx.AddFile(Source("b", b), "b"));
    std::string out = dir / "program";
    ASSERT_EQ(sfx.Create(SfxStubResourceId, out, "the hint"), SfxOk);

    // Byte sum as the stub prints it for each entry. Going through unsigned char keeps bytes from
    // 0x80 up from being added as negative numbers.
    auto sum = [](const std::string& s) {
        uint32_t v = 0;
        for (unsigned char c : s) v += c;
        return std::to_string(v);
    };
    size_t s = stub.size();
    // Started without arguments, so the archive's own file is the only place the listing can come
    // from.
    auto [code, listing] = RunCapture({out});
    EXPECT_EQ(code, 0);
    // The empty entry and "b" share the offset stub size + 1234, because the empty one adds no
    // data. Its sum is 0 and its name has no suffix.
    EXPECT_EQ(listing, "hint the hint\ncount 3\n" + std::to_string(s) + " 1234 folder\\a.doc.t2p " +
                           sum(a) + "\n" + std::to_string(s + 1234) + " 0 e.txt 0\n" +
                           std::to_string(s + 1234) + " 3 b.t2p " + sum(b) + "\n");
}

}  // namespace

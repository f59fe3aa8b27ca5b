// The records file: its layout as an independent XML reader sees it, changes by several
// processes at once, files that do not parse, and which records recovery is offered.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "app/operations/DocumentedFiles.h"
#include "app/operations/EditWorkFolder.h"
#include "tests/support/TempDir.h"

using Tresora::Operations::DocumentedFile;
using Tresora::Operations::DocumentedFiles;
using Tresora::Operations::EditWorkFolder;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Runs the script from its own temporary folder with `arg` as `sys.argv[1]` and returns what it
// printed. Only standard output is captured and the exit status is dropped, so a script that fails
// shows up as missing text in the caller's comparison. `arg` stands between single quotes in the
// shell command and so must not contain one itself.
std::string RunPython(const std::string& script, const std::string& arg) {
    TempDir dir;
    WriteFile(dir / "s.py", script);
    std::string cmd = "python3 " + dir / "s.py" + " '" + arg + "'";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        // Appends by count rather than as a C string, so zero bytes in the output survive. A count
        // of 0, at end of output or on an error, ends the loop.
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// A work folder of the runtime folder under test, made by hand.
std::string MakeFolder(const TempDir& root, const std::string& name) {
    std::string path = root / name;
    fs::create_directory(path);
    return path;
}

// Reduces records to their folders in list order, so one comparison checks both which records came
// back and in what order.
std::vector<std::string> Directories(const std::vector<DocumentedFile>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.directory);
    return out;
}

}  // namespace

// Two objects on the same folder each add one record, so the second has to extend the file the
// first one wrote instead of replacing it.
TEST(DocumentedFilesTest, LayoutReadByElementTree) {
    TempDir root;
    DocumentedFiles first(root.path());
    ASSERT_TRUE(first.AddRecord(root / "T2P0000000A/a.txt", root / "T2P0000000A/a.txt",
                                root / "T2P0000000A", ""));
    DocumentedFiles second(root.path());
    // The name contains `&`, `<` and `>`, which have to be escaped in the file for ElementTree to
    // return them unchanged.
    ASSERT_TRUE(second.AddRecord(root / "T2P0000000B/b & <c>.odt", root / "T2P0000000B/b & <c>.odt",
                                 root / "T2P0000000B", "/home/u/b & <c>.odt.t2p"));
    // A failed `assert` in the script goes to standard error, leaving the captured output empty,
    // so it fails the comparison below as well.
    const char* script = R"PY(
import sys, xml.etree.ElementTree as ET
raw = open(sys.argv[1], 'rb').read()
assert raw.startswith(b'<?xml version="1.0" encoding="UTF-8"'), raw[:60]
root = ET.parse(sys.argv[1]).getroot()
print(root.tag, len(root))
for p in root:
    print(p.tag, [c.tag for c in p], p.get('original'))
    print(p.find('parent').get('path') == p.find('child').get('path'), p.find('parent').get('path'))
    print(p.find('directory').get('path'))
    print(p.find('datetime').get('date'))
)PY";
    std::string out = RunPython(script, first.Path());
    // The first record was added with an empty original, which must leave the attribute out
    // altogether: `get` then gives None, not an empty string. The child elements are expected in
    // exactly this order.
    std::string expected =
        "Files 2\n"
        "process ['parent', 'child', 'directory', 'datetime'] None\n"
        "True " + root / "T2P0000000A/a.txt" + "\n" + root / "T2P0000000A" + "\n" +
        DocumentedFiles::DateText(::time(nullptr)) + "\n"
        "process ['parent', 'child', 'directory', 'datetime'] /home/u/b & <c>.odt.t2p\n"
        "True " + root / "T2P0000000B/b & <c>.odt" + "\n" + root / "T2P0000000B" + "\n" +
        DocumentedFiles::DateText(::time(nullptr)) + "\n";
    EXPECT_EQ(out, expected);
    struct stat st {};
    ASSERT_EQ(::stat(first.Path().c_str(), &st), 0);
    // The mask keeps the setuid, setgid and sticky bits too, so the mode must be exactly read and
    // write for the owner.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Removing takes only this object's own record, found by its folder.
    ASSERT_TRUE(first.RemoveRecord());
    out = RunPython("import sys, xml.etree.ElementTree as ET\n"
                    "print([p.find('directory').get('path') for p in ET.parse(sys.argv[1]).getroot()])\n",
                    first.Path());
    EXPECT_EQ(out, "['" + root / "T2P0000000B" + "']\n");
}

TEST(DocumentedFilesTest, DateIsEnglishWithTwoDigitDay) {
    struct tm t {};
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 11 is December. Noon stays clear of both
    // ends of the day, and `tm_isdst` of -1 lets `mktime` work out daylight saving time.
    t.tm_year = 2020 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 7;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    EXPECT_EQ(DocumentedFiles::DateText(::mktime(&t)), "Monday, December 07, 2020");
}

TEST(DocumentedFilesTest, RemoveWithoutOwnRecordLeavesFileAlone) {
    TempDir root;
    DocumentedFiles other(root.path());
    ASSERT_TRUE(other.AddRecord("p", "p", root / "T2P00000001", ""));
    std::string before = ReadFile(other.Path());
    DocumentedFiles mine(root.path());
    // Having nothing to remove counts as success, and the bytes compared below must not even be
    // rewritten differently.
    EXPECT_TRUE(mine.RemoveRecord());
    EXPECT_EQ(ReadFile(other.Path()), before);
}

TEST(DocumentedFilesTest, UnparsableFileIsMovedAsideNotEmptied) {
    TempDir root;
    const std::string garbage = "<Files><process><parent path=\"/x\"";  // cut short
    WriteFile(root / "documented.xml", garbage);
    DocumentedFiles records(root.path());
    // Loading reports the failure, yet adding still succeeds afterwards: the damaged file is
    // renamed within the same folder and a new one takes its place, which the last `Load` can
    // parse.
    EXPECT_FALSE(records.Load());
    ASSERT_TRUE(records.AddRecord("p", "p", root / "T2P00000002", ""));
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(root.path()))
        if (e.path().filename().string().find(".unreadable") != std::string::npos)
            aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), garbage);
    EXPECT_TRUE(records.Load());
}

// Of six records only one may be offered. The others fail for one reason each: the folder is gone,
// its name is not that of a work folder, it is not directly below the root, its session is still
// running, or a process has a file in it open.
TEST(DocumentedFilesTest, RecoveryListsOnlyEndedSessionsInWorkFolders) {
    TempDir root;
    std::string ended = MakeFolder(root, "T2P1234ABCD");
    std::string gone = root / "T2P00000003";  // folder removed since
    std::string notWork = MakeFolder(root, "Documents");
    std::string outside = MakeFolder(root, "sub");
    fs::create_directory(outside + "/T2P0000000C");
    // Stays in scope until the test ends, so both reads below happen while this session exists.
    EditWorkFolder live;
    CString error;
    ASSERT_TRUE(live.Create(error, root.path())) << error;
    std::string heldByEditor = MakeFolder(root, "T2P0000EEEE");
    WriteFile(heldByEditor + "/doc.txt", "x");

    // Each record comes from an object of its own, as separate sessions would leave them. The
    // writer is destroyed without `RemoveRecord`, and its record stays in the file.
    for (const std::string& dir :
         {ended, gone, notWork, outside + "/T2P0000000C", std::string(live.Path()), heldByEditor}) {
        DocumentedFiles writer(root.path());
        ASSERT_TRUE(writer.AddRecord(dir + "/doc.txt", dir + "/doc.txt", dir, "/o/doc.txt.t2p"));
    }

    // An editor that outlived its session keeps the document open.
    int toEditor[2], fromEditor[2];
    // One pipe tells the parent that the document is open, the other keeps the child waiting until
    // the parent lets it go.
    ASSERT_EQ(::pipe(toEditor), 0);
    ASSERT_EQ(::pipe(fromEditor), 0);
    pid_t editor = ::fork();
    // The file is opened after the fork, so the child alone holds it. `_exit` keeps the child from
    // running on into the rest of the test and its destructors, which would act on folders the
    // parent still uses.
    if (editor == 0) {
        int fd = ::open((heldByEditor + "/doc.txt").c_str(), O_RDONLY);
        char c;
        (void)!::write(fromEditor[1], "r", 1);
        (void)!::read(toEditor[0], &c, 1);
        ::close(fd);
        ::_exit(0);
    }
    char c;
    // Blocks until the child has got past its `open`. Without this the reader could look too early
    // and offer the folder.
    ASSERT_EQ(::read(fromEditor[0], &c, 1), 1);

    // No probe is set here, unlike in later tests, so the built-in check has to notice the running
    // session and the editor.
    DocumentedFiles reader(root.path());
    auto listed = reader.ReadRecords();
    ASSERT_EQ(Directories(listed), std::vector<std::string>{ended});
    EXPECT_EQ(listed[0].original, "/o/doc.txt.t2p");
    EXPECT_EQ(listed[0].child, ended + "/doc.txt");
    EXPECT_FALSE(listed[0].fixed);

    (void)!::write(toEditor[1], "q", 1);
    ::waitpid(editor, nullptr, 0);
    // `waitpid` has returned by now, so the child's descriptor on the document is closed before
    // the second read below.
    for (int fd : {toEditor[0], toEditor[1], fromEditor[0], fromEditor[1]}) ::close(fd);

    // The vanished folder's record left the file; the others stayed.
    std::string text = ReadFile(reader.Path());
    // Reading the records also changes the file: a record whose folder no longer exists is
    // dropped, while one that is merely not offered is kept.
    EXPECT_EQ(text.find(gone), std::string::npos);
    for (const std::string& kept : {notWork, std::string(live.Path()), heldByEditor})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    // Once the editor ended its folder is offered too.
    EXPECT_EQ(Directories(reader.ReadRecords()), (std::vector<std::string>{ended, heldByEditor}));
}

// Each process adds 200 records and removes every second one again, so 100 of each must remain. An
// update lost between reading and writing the shared file would show as a missing folder or as a
// removed one that came back.
TEST(DocumentedFilesTest, TwoProcessesChangingAtOnceLoseNothing) {
    TempDir root;
    constexpr int kPerProcess = 200;
    auto work = [&](char tag) {
        for (int i = 0; i < kPerProcess; ++i) {
            // Adding 10000000 and cutting the first digit pads the number to seven digits: 7
            // becomes 10000007, then `0000007`, giving `T2PA0000007`. The tag keeps the names of
            // the two processes apart.
            std::string dir = root / ("T2P" + std::string(1, tag) + std::to_string(10000000 + i).substr(1));
            // A new object each round, so that `RemoveRecord` takes out the record of this round.
            DocumentedFiles records(root.path());
            // Failures travel as the exit status, because an expectation that fails in a forked
            // child would not be counted in the parent.
            if (!records.AddRecord(dir + "/f", dir + "/f", dir, "")) return 1;
            if (i % 2 == 1 && !records.RemoveRecord()) return 1;
        }
        return 0;
    };
    pid_t children[2];
    // Both children are started before either is waited for, otherwise they would run one after
    // the other and never compete.
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        if (children[k] == 0) ::_exit(work(k == 0 ? 'A' : 'B'));
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // `WIFEXITED` comes first because a child killed by a signal has no meaningful exit
        // status.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string out = RunPython(
        "import sys, xml.etree.ElementTree as ET\n"
        "for p in ET.parse(sys.argv[1]).getroot(): print(p.find('directory').get('path'))\n",
        root / "documented.xml");
    // Records with an even number are the ones never removed. Sets are compared because the order
    // in the file depends on how the two processes interleave.
    std::set<std::string> expected;
    for (char tag : {'A', 'B'})
        for (int i = 0; i < kPerProcess; i += 2)
            expected.insert(root / ("T2P" + std::string(1, tag) + std::to_string(10000000 + i).substr(1)));
    std::set<std::string> actual;
    size_t start = 0;
    // `print` ends each line with a newline, so no last piece is left over after the loop.
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        actual.insert(out.substr(start, end - start));
    EXPECT_EQ(actual, expected);
}

// Some of these texts are well-formed XML and some are not. The test asks for what must hold
// either way: no record is offered, a new one can be added, and the file then loads.
TEST(DocumentedFilesTest, CraftedFilesReadSafely) {
    const std::array<std::string, 7> crafted = {
        "",
        "<?xml version=\"1.0\"?><Other/>",
        "<Files><process/></Files>",
        "<Files><process><directory/><parent path=\"\"/></process><junk>x</junk></Files>",
        std::string("<Files>") + std::string(5000, '<') + "</Files>",
        "<Files><process><directory path=\"" + std::string(100000, 'A') + "\"/></process></Files>",
        "<Files><process original=\"&#0;&amp;\"><directory path=\"&#xFFFFFFFF;\"/></process></Files>",
    };
    for (const std::string& text : crafted) {
        TempDir root;
        WriteFile(root / "documented.xml", text);
        DocumentedFiles records(root.path());
        // The message is cut to 80 characters, since one of the texts holds a path of 100000.
        EXPECT_TRUE(records.ReadRecords().empty()) << text.substr(0, 80);
        EXPECT_TRUE(records.AddRecord("p", "p", root / "T2P00000009", "")) << text.substr(0, 80);
        EXPECT_TRUE(records.Load());
    }
}

namespace {

std::string Golden(const std::string& name) {
    return ReadFile(std::string(TRESORA_TEST_DATA) + "/records/" + name);
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: it would match at every step and the text would grow
// without end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The root and date written in the golden files. The folders need not exist, because loading,
// adding and removing do not require it; `ReadRecords`, which does look at folders, is not used
// with them.
const std::string kGoldenRoot = "/run/user/1000/Tresora2Pro";
const std::string kGoldenDate = "Thursday, December 17, 2026";

}  // namespace

// The files the earlier writer left ("records/*.xml", written by it) read the same and are
// written back byte for byte.
TEST(DocumentedFilesTest, GoldenFilesReadAndWriteTheSameBytes) {
    TempDir root;
    WriteFile(root / "documented.xml", Golden("three-records.xml"));
    DocumentedFiles records(root.path());
    ASSERT_TRUE(records.Load());
    // `RemoveRecords` goes by folder and not by owner, so an object that added nothing can take
    // these out. The middle record goes first, which shows that its neighbours are rewritten
    // unchanged.
    ASSERT_TRUE(records.RemoveRecords({kGoldenRoot + "/T2P0000000B"}));
    EXPECT_EQ(ReadFile(records.Path()), Golden("two-records.xml"));
    // Removing the last records leaves a file without entries, not a missing file.
    ASSERT_TRUE(records.RemoveRecords({kGoldenRoot + "/T2P0000000A", kGoldenRoot + "/T2P0000000C"}));
    EXPECT_EQ(ReadFile(records.Path()), Golden("no-records.xml"));

    // Written afresh: the same bytes but the date of today.
    TempDir fresh;
    // Holds all five characters XML has predefined entities for, plus an é as two UTF-8 bytes. The
    // third row below adds a tab, which an XML reader turns into a space in an attribute unless it
    // is written as a character reference.
    const std::string odd = "b & <c> \"q\" 'a' caf\xc3\xa9.odt";
    const struct {
        std::string dir, leaf, original;
    } rows[] = {{"T2P0000000A", "plain.txt", ""},
                {"T2P0000000B", odd, "/home/u/" + odd + ".t2p"},
                {"T2P0000000C", "tab\there.txt", "/home/u/tab\there.txt.t2p"}};
    const std::string before = DocumentedFiles::DateText(::time(nullptr));
    for (const auto& row : rows) {
        DocumentedFiles writer(fresh.path());
        std::string dir = kGoldenRoot + "/" + row.dir;
        ASSERT_TRUE(writer.AddRecord(dir + "/" + row.leaf, dir + "/" + row.leaf, dir, row.original));
    }
    const std::string after = DocumentedFiles::DateText(::time(nullptr));
    // Each record carries the date it was written on: the day the writing began, or the next
    // one when midnight passed meanwhile. Those dates stand for the golden file's.
    std::string written = ReadFile(fresh / "documented.xml");
    // On an ordinary run both dates are equal and the second pass has nothing left to do.
    for (const std::string& today : {before, after}) written = Replace(written, today, kGoldenDate);
    EXPECT_EQ(written, Golden("three-records.xml"));
}

// Any byte string is a Linux path: one that is not UTF-8 comes back byte for byte, and the
// file stays XML that another reader takes, the earlier readers' "path" included.
TEST(DocumentedFilesTest, PathsThatAreNotUtf8RoundTrip) {
    TempDir root;
    std::string dir = MakeFolder(root, "T2P0000ABCD");
    std::string otherDir = MakeFolder(root, "T2P00000001");
    // In order: a lone Latin-1 byte, the first two bytes of a three-byte sequence, two bytes that
    // never occur in UTF-8, a name that looks like a character reference and must not come back as
    // `A`, and valid UTF-8 for comparison.
    const std::string leaves[] = {"latin1-\xe9", "cut-\xe2\x82", "\xff\xfe", "&#x41;", "ok-\xc3\xa9"};
    for (const std::string& leaf : leaves) {
        SCOPED_TRACE(leaf);
        ::unlink((root / "documented.xml").c_str());
        // The file was just deleted, so each round ends with exactly two records, whatever the
        // round before left.
        DocumentedFiles other(root.path());
        ASSERT_TRUE(other.AddRecord(otherDir + "/a", otherDir + "/a", otherDir, ""));
        DocumentedFiles writer(root.path());
        ASSERT_TRUE(writer.AddRecord(dir + "/x", dir + "/x", dir, "/home/u/" + leaf + ".t2p"));
        // Moves the record from `x` to the name under test. Both `child` and `parent` must follow,
        // as checked below, while `original` keeps what `AddRecord` was given.
        ASSERT_TRUE(writer.UpdateCurrentPath(dir + "/" + leaf));
        std::string out = RunPython(
            "import sys, xml.etree.ElementTree as ET\n"
            "print(len(ET.parse(sys.argv[1]).getroot()))\n",
            root / "documented.xml");
        EXPECT_EQ(out, "2\n");
        DocumentedFiles reader(root.path());
        // The probe declares every session ended, so being offered depends on the records and
        // their folders alone.
        reader.SetLiveProbe([](const DocumentedFile&) { return false; });
        // No file was set aside: both sessions' records are there.
        auto listed = reader.ReadRecords();
        ASSERT_EQ(Directories(listed), (std::vector<std::string>{otherDir, dir}));
        EXPECT_EQ(listed[1].child, dir + "/" + leaf);
        EXPECT_EQ(listed[1].parent, dir + "/" + leaf);
        EXPECT_EQ(listed[1].original, "/home/u/" + leaf + ".t2p");
    }
}

// A file that does not parse is set aside, and the records in it that still parse are carried
// over: another session's crash stays recoverable.
TEST(DocumentedFilesTest, RecordsAreSalvagedFromAFileSetAside) {
    TempDir root;
    std::string kept = MakeFolder(root, "T2P0000AAAA");
    std::string torn = MakeFolder(root, "T2P0000BBBB");
    // The first record is complete. The second has stray `<<` inside a tag and no directory, and
    // the file then breaks off, so only the first can be carried over.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Files>\n"
        "    <process original=\"/home/u/a.txt.t2p\">\n"
        "        <parent path=\"" + kept + "/a.txt\" />\n"
        "        <child path=\"" + kept + "/a.txt\" />\n"
        "        <directory path=\"" + kept + "\" />\n"
        "        <datetime date=\"Monday, December 07, 2020\" />\n"
        "    </process>\n"
        "    <process>\n"
        "        <parent path=\"" + torn + "/b.txt\" <<\n"
        "    </process>\n"
        "    <proc";  // cut short
    WriteFile(root / "documented.xml", text);
    DocumentedFiles reader(root.path());
    reader.SetLiveProbe([](const DocumentedFile&) { return false; });
    auto listed = reader.ReadRecords();
    ASSERT_EQ(Directories(listed), std::vector<std::string>{kept});
    EXPECT_EQ(listed[0].child, kept + "/a.txt");
    EXPECT_EQ(listed[0].original, "/home/u/a.txt.t2p");
    // No record was added in between: `ReadRecords` itself has left a file that parses.
    EXPECT_TRUE(reader.Load());
    int aside = 0;
    for (const auto& e : fs::directory_iterator(root.path()))
        if (e.path().filename().string().find(".unreadable") != std::string::npos) {
            ++aside;
            // The file set aside keeps its original bytes, including the record that was carried
            // over.
            EXPECT_EQ(ReadFile(e.path()), text);
        }
    EXPECT_EQ(aside, 1);
}

// Files that broke the earlier parser: nested far too deep (its stack), and 64 bytes ending
// inside a UTF-8 sequence (a read past its buffer). Each is unreadable, set aside, never a crash.
TEST(DocumentedFilesTest, DeepAndTruncatedFilesAreUnreadableNotFatal) {
    std::string deep = "<Files>";
    // No element is closed, so the nesting reaches 50000 levels below the root, and a parser that
    // recursed once per level would need that many stack frames.
    for (int i = 0; i < 50000; ++i) deep += "<process>";
    const std::string files[] = {deep, Golden("truncated-utf8.xml")};
    for (const std::string& text : files) {
        TempDir root;
        WriteFile(root / "documented.xml", text);
        DocumentedFiles records(root.path());
        // The same sequence for both files: loading fails, reading offers nothing, and after one
        // record is added the file loads again.
        EXPECT_FALSE(records.Load());
        EXPECT_TRUE(records.ReadRecords().empty());
        EXPECT_TRUE(records.AddRecord("p", "p", root / "T2P00000009", ""));
        EXPECT_TRUE(records.Load());
    }
    // Guards the test data itself: the case depends on this exact length, and a copy saved again
    // with one more byte would still pass the loop without testing it.
    EXPECT_EQ(Golden("truncated-utf8.xml").size(), 64u);
}

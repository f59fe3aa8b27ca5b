/*
 * Checks the library file format and how LibraryStore loads and saves it, including damaged,
 * unreadable and interrupted files. An outside oracle gives expected bytes and record counts, so
 * the writer is not tested against itself alone. A load is one call to Load or three steps:
 * BeginLoad fills the model from the file, CheckFiles looks at the disk and may run on its own
 * thread, and EndLoad removes what was missing. Saving is refused once a file could be neither
 * read nor set aside, so its data is not overwritten. Write limits and kills act on a child
 * process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "app/library/FolderTreeModel.h"
#include "app/library/LibraryStore.h"
#include "tests/app/library/Oracle.h"
#include "tests/support/TempDir.h"

namespace {

using LibraryTest::Hex;
using LibraryTest::Oracle;
using LibraryTest::Unhex;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using Entry = CSADirRead::CSAFileEntry;
namespace fs = std::filesystem;

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the name.
// The size is left alone: loading has to take it from the disk.
Entry MakeEntry(const CString& path, const CString& key, bool fav = false, bool enc = true) {
    Entry e;
    e.path = path;
    e.name = path.substr(path.rfind('/') + 1);
    e.folderKey = key;
    e.favourite = fav;
    e.encrypted = enc;
    e.typeName = "T2P file";
    return e;
}

// The oracle's bytes for records given as (path, key, fav, enc, name, type), in file order.
std::string OracleLibrary(const TempDir& dir, const std::vector<std::vector<std::string>>& recs) {
    std::string json = "[";
    for (const auto& r : recs) {
        if (json.size() > 1) json += ",";
        json += "[\"" + Hex(r[0]) + "\",\"" + Hex(r[1]) + "\"," + r[2] + "," + r[3] + ",\"" +
                Hex(r[4]) + "\",\"" + Hex(r[5]) + "\"]";
    }
    json += "]";
    // The records go through a file because the hex of one 65534-byte name alone is 131068
    // characters, unwieldy as a command line argument.
    WriteFile(dir / "records.json", json);
    return Unhex(Oracle({"library", dir / "records.json"}));
}

std::string Bytes(CSADirRead& model) {
    const auto v = LibraryStore::Serialize(model);
    return std::string(v.begin(), v.end());
}

TEST(LibraryFile, BytesMatchTheStructOracle) {
    TempDir dir;
    CSADirRead empty;
    EXPECT_EQ(Hex(Bytes(empty)), "00000000");

    CSADirRead one;
    one.addFileToLibrary(MakeEntry("/x/a.t2p", DocumentsFolderKey), DocumentsFolderKey);
    // An entry is held twice, in Files() and under its folder, so both copies are changed.
    one.Files()[0].typeName = one.Library()[DocumentsFolderKey][0].typeName = "";
    const std::string got = Bytes(one);
    EXPECT_EQ(Hex(got), Hex(OracleLibrary(dir, {{"/x/a.t2p", DocumentsFolderKey, "0", "1", "a.t2p", ""}})));
    // Count is 1 as a little-endian 32-bit number, then 08 is the length of "/x/a.t2p".
    EXPECT_EQ(Hex(got.substr(0, 5)), "0100000008");

    // Keys in byte order whatever the order of adding; names of every prefix length; UTF-8
    // text as its bytes.
    CSADirRead many;
    // In the MFC string form a length below 255 takes one byte, one up to 65533 a marker and two
    // bytes, and one from 65534 a longer marker and four bytes. The names used are 509 (254 +
    // 255), 65533 and 65534 bytes long, so the last two sit on either side of a change.
    const std::string n254(254, 'a'), n255(255, 'b'), n65533(0xFFFD, 'c'), n65534(0xFFFE, 'd');
    many.addFileToLibrary(MakeEntry("/z/1", "b"), "b");
    many.addFileToLibrary(MakeEntry("/z/2", "A"), "A");
    many.addFileToLibrary(MakeEntry("/z/3", "a"), "a");
    many.addFileToLibrary(MakeEntry("/z/4", "A", true, false), "A");
    for (auto* lst : {&many.Files(), &many.Library()["A"]})
        for (auto& e : *lst)
            if (e.path == "/z/4") e.name = n254 + n255;
    // Just the folder copies change from here on, and the bytes must still show it: Serialize
    // takes its records from Library(), not Files().
    many.Library()["a"][0].name = n65533;
    many.Library()["b"][0].name = n65534;
    many.Library()["b"][0].typeName = "Caf\xc3\xa9 \xe6\x97\xa5";
    // Byte order puts "A" before "a" and "a" before "b"; within "A" the order of adding stays.
    const std::string expect = OracleLibrary(
        dir, {{"/z/2", "A", "0", "1", "2", "T2P file"},
              {"/z/4", "A", "1", "0", n254 + n255, "T2P file"},
              {"/z/3", "a", "0", "1", n65533, "T2P file"},
              {"/z/1", "b", "0", "1", n65534, "Caf\xc3\xa9 \xe6\x97\xa5"}});
    EXPECT_TRUE(Bytes(many) == expect);
}

TEST(LibraryFile, CountIsTheNumberOfRecordsAfterEachChange) {
    TempDir dir;
    CSADirRead model;
    for (int i = 0; i < 6; ++i) {
        const CString key = i % 2 ? "K1" : "K2";
        model.addFileToLibrary(MakeEntry("/f/" + std::to_string(i), key), key);
    }
    // Each step works on the model the last one left. The list covers a removal, a move, a whole
    // folder, one path in two folders, an unknown path and a key in another letter case.
    const std::function<void()> steps[] = {
        [&] { model.removeLibraryFile("/f/0", "K2"); },
        [&] { model.moveFileToNewLibrary("K1", "K3", "/f/1"); },
        [&] { model.removeLibrary("K2"); },
        [&] { model.addFileToLibrary(MakeEntry("/f/1", "K1"), "K1"); },  // one file, two folders
        [&] { model.removeLibraryFile("/nope", "K9"); },
        [&] { model.removeLibrary("k1"); },
    };
    std::vector<std::string> args{"parse-library"};
    for (const auto& change : steps) {
        change();
        LibraryStore store;
        // args already holds the command name, so the files are numbered from 1 and match step
        // below.
        const CString file = dir / ("lib" + std::to_string(args.size()) + ".t2L");
        ASSERT_EQ(store.Save(file, model), 0);
        args.push_back(file);
    }
    // Each line: Count, then the records the struct reader found.
    std::istringstream lines(Oracle(args));
    for (size_t step = 1; step < args.size(); ++step) {
        // At the end of the input the extraction leaves both values alone, and the unequal starts
        // make a missing line fail.
        int count = -1, records = -2;
        lines >> count >> records;
        EXPECT_EQ(count, records) << "step " << step;
        EXPECT_GE(count, 0);
    }
}

// A real library over real files, saved; the fixture for the load tests.
class LibraryLoad : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* n : {"a.t2p", "b.t2p", "c.txt"}) WriteFile(dir / n, std::string(10, 'x'));
        path = dir / kLibraryFileName;
    }
    void Add(CSADirRead& m, const CString& p, const CString& key) {
        m.addFileToLibrary(MakeEntry(p, key), key);
    }
    TempDir dir;
    CString path;
};

TEST_F(LibraryLoad, MissingCloudAndBadPathsTable) {
    const CString cloud = dir / "Dropbox";
    fs::create_directories(cloud);
    WriteFile(cloud + "/here.t2p", "1");
    // Lying in a cloud folder matters just for a file that is gone: here.t2p is Added. Dropbox-old
    // is not inside Dropbox, though its name starts the same. Relative and empty paths are Missing
    // even though a.t2p exists in the folder, and so is a path whose text before the zero byte
    // names a real file.
    struct Case {
        CString path;
        LibraryStore::AddResult result;
    } cases[] = {
        {dir / "a.t2p", LibraryStore::AddResult::Added},
        {cloud + "/here.t2p", LibraryStore::AddResult::Added},
        {dir / "gone.t2p", LibraryStore::AddResult::Missing},
        {cloud + "/gone.t2p", LibraryStore::AddResult::InCloudFolder},
        {cloud + "/sub/deep/gone.t2p", LibraryStore::AddResult::InCloudFolder},
        {dir / "Dropbox-old/gone.t2p", LibraryStore::AddResult::Missing},
        {cloud, LibraryStore::AddResult::Added},  // the folder itself exists
        {"", LibraryStore::AddResult::Missing},
        {"a.t2p", LibraryStore::AddResult::Missing},
        {"Dropbox/gone.t2p", LibraryStore::AddResult::Missing},
        {dir / "a.t2p" + CString(1, '\0') + "x", LibraryStore::AddResult::Missing},
    };
    LibraryEnv env;
    // The empty entry must match nothing. Taken as a prefix it would match every path, and
    // gone.t2p would count as a cloud file.
    env.cloudFolders = {"", cloud + "/"};
    CSADirRead saved;
    for (const auto& c : cases) Add(saved, c.path, DocumentsFolderKey);
    LibraryStore store;
    ASSERT_EQ(store.Save(path, saved), 0);

    CSADirRead loaded;
    const auto r = store.Load(path, loaded, env);
    EXPECT_EQ(r.status, LibraryLoadResult::Status::Loaded);
    std::vector<CString> missing;
    size_t added = 0, cloudCount = 0;
    for (const auto& c : cases) {
        // The 11 cases give 3 added, 2 in the cloud folder and 6 missing. All share one folder
        // key, so r.missing keeps the table's order.
        if (c.result == LibraryStore::AddResult::Missing) missing.push_back(c.path);
        added += c.result == LibraryStore::AddResult::Added;
        cloudCount += c.result == LibraryStore::AddResult::InCloudFolder;
    }
    EXPECT_EQ(r.missing, missing);
    EXPECT_EQ(r.added, added);
    EXPECT_EQ(r.droppedInCloud, cloudCount);
    ASSERT_EQ(loaded.Files().size(), added);
    const auto& first = loaded.Library()[DocumentsFolderKey][0];
    EXPECT_EQ(first.folderKey, DocumentsFolderKey);
    EXPECT_EQ(first.size, 10u);
    EXPECT_TRUE(first.encrypted);
    EXPECT_EQ(first.typeName, "T2P file");
}

// Counts the looks at the disk, from every thread of a check.
struct CountingEnv : LibraryEnv {
    int Lstat(const char* p, struct stat& st) const override {
        ++looks;
        return LibraryEnv::Lstat(p, st);
    }
    // Mutable because Lstat is const, atomic because several threads may count at once.
    mutable std::atomic<size_t> looks{0};
};

TEST_F(LibraryLoad, EveryRecordIsListedBeforeAnyFileIsLookedAtAndTheCheckDropsTheMissing) {
    // Enough records for the check to run on several threads; runs of folders interleaved,
    // every third file gone and one folder left with none. The model may change while the
    // check runs on its own thread: an entry removed, one added.
    const struct {
        size_t n;
        bool changed;
    } cases[] = {{5, false}, {20000, false}, {20000, true}};
    for (const auto& [n, changed] : cases) {
        SCOPED_TRACE(testing::Message() << n << (changed ? " changed" : ""));
        CSADirRead saved;
        for (size_t i = 0; i < n; ++i) {
            const CString p = dir / ("f" + std::to_string(i));
            // Keys change in runs of seven: 0 to 6 give K0, 7 to 13 K1, 14 to 20 K2. Record 1 is
            // the exception: it is among the missing and alone in its folder, so that folder ends
            // with no file. With 5 records K1 does not occur, so the changed round needs the
            // larger n.
            const CString key = i == 1 ? CString("only gone") : "K" + std::to_string(i / 7 % 3);
            if (i % 3 != 1) WriteFile(p, std::string(i % 5, 'x'));
            Add(saved, p, key);
        }
        // The file holds the records folder by folder.
        std::vector<CString> all, missing;
        // Built from the saved model's own order, which is the order in the file. "only gone" gets
        // no entry because kept[key] is reached just for a file that exists.
        std::map<CString, std::vector<CString>> kept;
        for (const auto& [key, entries] : saved.Library()) {
            for (const auto& e : entries) {
                all.push_back(e.path);
                if (fs::exists(e.path.view())) kept[key].push_back(e.path);
                else missing.push_back(e.path);
            }
        }
        LibraryStore store;
        ASSERT_EQ(store.Save(path, saved), 0);

        CountingEnv env;
        CSADirRead loaded;
        LibraryLoadResult r = store.BeginLoad(path, loaded);
        EXPECT_EQ(env.looks, 0u);
        EXPECT_EQ(r.status, LibraryLoadResult::Status::Loaded);
        std::vector<CString> listed;
        for (const auto& e : loaded.Files()) listed.push_back(e.path);
        EXPECT_EQ(listed, all);
        EXPECT_EQ(loaded.Library().count("only gone"), 1u);

        // CheckFiles gets no model, so this thread may change loaded meanwhile; the results reach
        // the model in EndLoad, after the join.
        std::thread check([&] { store.CheckFiles(env); });
        if (changed) {
            ASSERT_TRUE(loaded.removeLibraryFile(kept["K1"].front(), "K1"));
            kept["K1"].erase(kept["K1"].begin());
            const CString added = dir / "added";
            WriteFile(added, "abc");
            Entry e = MakeEntry(added, "K0");
            // The check does not know this file, so nothing else would fill in its size.
            e.size = 3;
            loaded.addFileToLibrary(e, "K0");
            kept["K0"].push_back(added);
        }
        check.join();
        store.EndLoad(loaded, env, r);
        // One look per record, in the changed round too: the removed entry was still on the
        // check's list and the added one was not.
        EXPECT_EQ(env.looks, n);
        EXPECT_EQ(r.missing, missing);
        EXPECT_EQ(r.added, n - missing.size());
        // One removed and one added cancel out, so the same sum fits every round. Of 20000 records
        // 6667 are missing and 13333 stay.
        ASSERT_EQ(loaded.Files().size(), n - missing.size());
        EXPECT_EQ(loaded.Library().count("only gone"), 0u);
        ASSERT_EQ(loaded.Library().size(), kept.size());
        for (const auto& [key, paths] : kept) {
            const auto& folder = loaded.Library()[key];
            ASSERT_EQ(folder.size(), paths.size()) << key;
            for (size_t k = 0; k < paths.size(); ++k) {
                EXPECT_EQ(folder[k].path, paths[k]);
                EXPECT_EQ(folder[k].size, ReadFile(paths[k]).size());
            }
        }
        for (const auto& e : loaded.Files()) ASSERT_EQ(e.size, ReadFile(e.path).size()) << e.path;
        uint64_t total = 0;
        for (const auto& e : loaded.Files()) total += e.size;
        EXPECT_EQ(loaded.runningSize(), total);
        // Clears the files for the next round, which uses the same names; the folder itself has to
        // exist again.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
    }
}

TEST_F(LibraryLoad, SizeKeepsAllSixtyFourBits) {
    const CString big = dir / "big.t2p";
    {
        FILE* f = std::fopen(big.c_str(), "w");
        ASSERT_EQ(ftruncate(fileno(f), (off_t{5} << 30) + 7), 0);  // sparse
        std::fclose(f);
    }
    CSADirRead saved, loaded;
    Add(saved, big, "K");
    LibraryStore store;
    ASSERT_EQ(store.Save(path, saved), 0);
    store.Load(path, loaded);
    ASSERT_EQ(loaded.Files().size(), 1u);
    // 5368709127 bytes, past the 32-bit range; cut to 32 bits it would be 1073741831.
    EXPECT_EQ(loaded.Files()[0].size, (uint64_t{5} << 30) + 7);
}

TEST_F(LibraryLoad, AbsentFileGivesAnEmptyLibraryAndSavesStillWork) {
    CSADirRead model;
    // A stale entry in the model shows that loading clears it even when there is no file.
    Add(model, "/stale", "K");
    LibraryStore store;
    const auto r = store.Load(path, model);
    EXPECT_EQ(r.status, LibraryLoadResult::Status::Absent);
    EXPECT_TRUE(model.Files().empty());
    EXPECT_TRUE(model.Library().empty());
    EXPECT_EQ(store.Save(path, model), 0);
    EXPECT_EQ(ReadFile(path), std::string(4, '\0'));
}

TEST_F(LibraryLoad, WindowsTextInRecordsIsRead) {
    // A record written on Windows: 8-bit Windows-1252 path and name, a wide type name.
    const CString utf8Path = dir / "caf\xc3\xa9.t2p";
    WriteFile(utf8Path, "x");
    const std::string cp1252Path = dir / "caf\xe9.t2p";
    // Count 1, then the fields: path with its length byte, key K, favourite 0 and encrypted 1, the
    // 8-byte name, and the type name. There ff fe ff marks a wide string, 03 is its length in
    // characters, and 54 00, e5 65, e5 65 are T and twice U+65E5 in little-endian UTF-16. The name
    // literal is split from its length because the c would otherwise be read as part of the hex
    // escape.
    std::string fixed = Unhex("01000000") + static_cast<char>(cp1252Path.size()) + cp1252Path +
                        "\x01K" + Unhex("0001") + "\x08" "caf\xe9.t2p" + Unhex("fffeff03") +
                        Unhex("5400e565e565");
    WriteFile(path, fixed);
    CSADirRead model;
    LibraryStore store;
    const auto r = store.Load(path, model);
    EXPECT_EQ(r.status, LibraryLoadResult::Status::Loaded);
    // If the path were converted wrongly, the record would be dropped as missing; the message then
    // shows the path tried.
    ASSERT_EQ(model.Files().size(), 1u) << (r.missing.empty() ? "" : r.missing[0]);
    EXPECT_EQ(model.Files()[0].path, utf8Path);
    EXPECT_EQ(model.Files()[0].name, "caf\xc3\xa9.t2p");
    EXPECT_EQ(model.Files()[0].typeName, "T\xe6\x97\xa5\xe6\x97\xa5");
}

TEST_F(LibraryLoad, FileCutAtEveryOffsetIsSetAsideWithItsWholeRecords) {
    CSADirRead saved;
    Add(saved, dir / "a.t2p", "K1");
    Add(saved, dir / "b.t2p", "K1");
    Add(saved, dir / "c.txt", "K2");
    const std::string whole = Bytes(saved);
    // Where each record ends, from the struct oracle's reading of prefixes.
    std::vector<size_t> ends;
    {
        CSADirRead part;
        for (const auto& [key, list] : saved.Library())
            for (const auto& e : list) {
                part.addFileToLibrary(e, key);
                // Count has a fixed size, so a file with just the first k records is as long as
                // the offset where record k ends in the whole file.
                ends.push_back(Bytes(part).size());
            }
    }
    // Cut 0 counts too: a file of no bytes is Damaged, not Absent or an empty library.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        WriteFile(path, whole.substr(0, cut));
        CSADirRead model;
        LibraryStore store;
        const auto r = store.Load(path, model);
        ASSERT_EQ(r.status, LibraryLoadResult::Status::Damaged) << cut;
        size_t wholeRecords = 0;
        while (wholeRecords < ends.size() && ends[wholeRecords] <= cut) ++wholeRecords;
        EXPECT_EQ(r.records, wholeRecords) << cut;
        EXPECT_EQ(model.Files().size(), wholeRecords) << cut;
        EXPECT_FALSE(fs::exists(path)) << cut;
        ASSERT_FALSE(r.damagedPath.empty()) << cut;
        EXPECT_EQ(r.damagedPath.rfind(path + ".damaged-", 0), 0u);
        EXPECT_EQ(ReadFile(r.damagedPath), whole.substr(0, cut)) << cut;
        // Saving stays allowed because the damaged bytes are kept under the other name.
        EXPECT_TRUE(store.SaveAllowed());
        fs::remove(r.damagedPath);
    }
    // A Count larger than the records, and one smaller: damaged, every whole record kept.
    for (int32_t count : {5, 1, -1}) {
        std::string bytes = whole;
        std::memcpy(bytes.data(), &count, 4);
        WriteFile(path, bytes);
        CSADirRead model;
        LibraryStore store;
        const auto r = store.Load(path, model);
        EXPECT_EQ(r.status, LibraryLoadResult::Status::Damaged) << count;
        EXPECT_EQ(model.Files().size(), 3u) << count;
        EXPECT_EQ(ReadFile(r.damagedPath), bytes);
    }
}

TEST_F(LibraryLoad, ALibraryLargerThanOneReadIsParsedAcrossItsReads) {
    // Records over several reads of the file, the last one longer than any read.
    CSADirRead saved;
    fs::create_directories(dir / "many");
    for (int i = 0; i < 3000; ++i) {
        const CString file = dir / ("many/file number " + std::to_string(i) + ".t2p");
        WriteFile(file, "");
        Add(saved, file, DocumentsFolderKey);
    }
    // Its size is also the offset at which the long record begins, since that one is added to the
    // same folder and comes last.
    const std::string before = Bytes(saved);
    Entry longName = MakeEntry(dir / "a.t2p", DocumentsFolderKey);
    longName.name = std::string(700000, 'n');
    saved.addFileToLibrary(longName, DocumentsFolderKey);
    const std::string whole = Bytes(saved);
    WriteFile(path, whole);
    {
        CSADirRead model;
        LibraryStore store;
        const auto r = store.Load(path, model);
        EXPECT_EQ(r.status, LibraryLoadResult::Status::Loaded);
        EXPECT_EQ(r.records, 3001u);
        EXPECT_EQ(Bytes(model), whole);
        // A file's name is held in its path's characters.
        const Entry& first = model.Files().front();
        // Compares addresses, not text: the name has to point into the tail of the path's own
        // buffer.
        EXPECT_EQ(first.name.c_str(), first.path.c_str() + first.path.size() - first.name.size());
        // This name is not the end of its path, so it cannot share those characters and must come
        // back whole.
        EXPECT_EQ(model.Files().back().name, longName.name);
    }
    // Cut inside the long record, or with Count one short of the records.
    std::string fewer = whole;
    const int32_t count = 3000;
    std::memcpy(fewer.data(), &count, 4);
    // The first cut falls inside the 700000-byte name and the second takes the file's last byte,
    // so 3000 records are whole. In the third all 3001 are whole and just Count disagrees, so all
    // are kept.
    for (const auto& [bytes, records] :
         {std::pair<std::string, size_t>{whole.substr(0, before.size() + 300000), 3000},
          {whole.substr(0, whole.size() - 1), 3000},
          {fewer, 3001}}) {
        WriteFile(path, bytes);
        CSADirRead model;
        LibraryStore store;
        const auto r = store.Load(path, model);
        EXPECT_EQ(r.status, LibraryLoadResult::Status::Damaged);
        EXPECT_EQ(r.records, records);
        EXPECT_EQ(model.Files().size(), records);
        fs::remove(r.damagedPath);
    }
}

TEST_F(LibraryLoad, DamagedFileThatCannotBeSetAsideBlocksSaving) {
    // A folder in the way of the set-aside names cannot be made: use a path whose folder is
    // read-only to an unprivileged user.
    struct Ctx {
        // RunAsUnprivileged takes a plain function and a void pointer, so the lambda cannot
        // capture and gets the path through this struct.
        CString path;
    } ctx{path};
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    WriteFile(path, std::string("\x05\x00", 2));
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    // The file itself stays open to all, so reading works and just the folder's mode stands in the
    // way of setting it aside.
    chmod(path.c_str(), 0666);
    const int status = TestSupport::RunAsUnprivileged(
        [](void* arg) -> int {
            auto* c = static_cast<Ctx*>(arg);
            CSADirRead model;
            LibraryStore store;
            const auto r = store.Load(c->path, model);
            if (r.status != LibraryLoadResult::Status::Damaged || r.error == 0) return 10;
            if (!r.damagedPath.empty() || store.SaveAllowed()) return 11;
            if (store.Save(c->path, model) != ECANCELED) return 12;
            return 0;
        },
        &ctx);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(path), std::string("\x05\x00", 2));
}

TEST_F(LibraryLoad, UnreadableFileIsReportedOnceAndNeverOverwritten) {
    CSADirRead saved;
    Add(saved, dir / "a.t2p", "K1");
    LibraryStore writer;
    ASSERT_EQ(writer.Save(path, saved), 0);
    const std::string before = ReadFile(path);
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // With the folder writable to all, a new file could be renamed over the unreadable one, so it
    // is the store's refusal that has to protect it.
    chmod(dir.path().c_str(), 0777);
    struct Ctx {
        CString path;
    } ctx{path};
    const int status = TestSupport::RunAsUnprivileged(
        [](void* arg) -> int {
            auto* c = static_cast<Ctx*>(arg);
            CSADirRead model;
            LibraryStore store;
            const auto r1 = store.Load(c->path, model);
            if (r1.status != LibraryLoadResult::Status::Unreadable || r1.error != EACCES) return 10;
            if (!r1.reportError) return 11;
            // The same store is used again on purpose: it remembers that this error was reported
            // and asks for no second message.
            const auto r2 = store.Load(c->path, model);
            if (r2.status != LibraryLoadResult::Status::Unreadable || r2.reportError) return 12;
            if (store.Save(c->path, model) != ECANCELED) return 13;
            return 0;
        },
        &ctx);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(LibraryLoad, FailedSaveLeavesTheOldFile) {
    CSADirRead saved;
    Add(saved, dir / "a.t2p", "K1");
    LibraryStore store;
    ASSERT_EQ(store.Save(path, saved), 0);
    const std::string before = ReadFile(path);
    // The write fails in the first piece, or pieces after the first have been handed over.
    const struct {
        int entries;
        rlim_t limit;
    } cases[] = {{2000, 1000}, {40000, 1536 * 1024}};
    // The entries add up across the cases: added runs on from 2000 to 40000. By then the paths and
    // names alone take at least 66 bytes a record, over 2.6 million bytes against a limit of
    // 1572864.
    int added = 0;
    for (const auto& c : cases) {
        for (; added < c.entries; ++added)
            Add(saved, dir / ("a rather long name for the entry " + std::to_string(added)), "K1");
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &lim);
            LibraryStore s;
            // The save must pass on EFBIG, which the write gives once SIGXFSZ is ignored.
            _exit(s.Save(path, saved) == EFBIG ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.entries;
        EXPECT_EQ(ReadFile(path), before);
        // The three fixture files and the library file; a leftover temporary file would make it
        // five.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 4);
    }
}

// Kills a child that saves two contents in turn; the file is always one of them, whole.
template <typename SaveFn>
void KillDuringSaves(const CString& path, const std::string& a, const std::string& b,
                     SaveFn save) {
    std::mt19937 rng(12345);
    for (int run = 0; run < 50; ++run) {
        const pid_t pid = fork();
        if (pid == 0) {
            // save(0) has to write exactly a and save(1) exactly b. The loop has no end, so the
            // child does not get back into the test code.
            for (int i = 0;; ++i) save(i % 2);
        }
        usleep(rng() % 3000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::string now = ReadFile(path);
        ASSERT_TRUE(now == a || now == b) << "run " << run << ", " << now.size() << " bytes";
    }
}

TEST_F(LibraryLoad, KillDuringSaveLeavesOldOrNewFileWhole) {
    CSADirRead m[2];
    // 300 records against one: with files of such different lengths, a mix or a cut would show.
    for (int i = 0; i < 300; ++i) Add(m[0], dir / ("x" + std::to_string(i)), "K");
    Add(m[1], dir / "a.t2p", "K");
    LibraryStore store;
    // The first kill may come before any save has finished, so a whole file has to be there
    // beforehand.
    ASSERT_EQ(store.Save(path, m[0]), 0);
    KillDuringSaves(path, Bytes(m[0]), Bytes(m[1]), [&](int which) {
        LibraryStore s;
        s.Save(path, m[which]);
    });
}

TEST_F(LibraryLoad, KillDuringTreeSaveLeavesOldOrNewFileWhole) {
    FolderTreeModel t[2];
    t[0].BuildDefaultTree();
    t[1].BuildDefaultTree();
    for (int i = 0; i < 200; ++i)
        t[1].InsertItem(LibraryTreeItem(4, "folder " + std::to_string(i), 0, ""), t[1].GetRootItem());
    const CString treePath = dir / kTreeFileName;
    ASSERT_EQ(t[0].SaveTree(treePath), 0);
    // Relies on SaveTree writing exactly the text that ToXml gives.
    KillDuringSaves(treePath, t[0].ToXml(), t[1].ToXml(),
                    [&](int which) { t[which].SaveTree(treePath); });
}

}  // namespace

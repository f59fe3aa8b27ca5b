// A durable batch from outputs to shredded sources, watched through recording file-system
// layers: nothing of a source is touched before the sync that covers its output and the sync
// of the folder that holds its name; every shred pass covers the whole batch and ends in one sync.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/engine/DurableBatch.h"
#include "core/shred/CSecureDelete.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using EngineTest::Aes;
using Tresora::Security::DurableBatch;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

// The name a descriptor's file has now, without its folder.
std::string NameOf(int fd) {
    char buf[4096];
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
    if (n <= 0) return "?";
    std::string path(buf, size_t(n));
    return path.substr(path.rfind('/') + 1);
}

// Both layers write to one log, so their order against each other shows.
struct EventLog {
    std::vector<std::string> events;
    size_t First(const std::string& prefix) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].rfind(prefix, 0) == 0) return i;
        return SIZE_MAX;
    }
};

struct BatchRecorder : DurableBatch::Io {
    explicit BatchRecorder(EventLog& l) : log(l) {}
    int SyncFileSystem(int fd) override {
        log.events.push_back("batch sync");
        return DurableBatch::Io::SyncFileSystem(fd);
    }
    int SyncFile(int fd) override {
        log.events.push_back("batch sync one");
        return DurableBatch::Io::SyncFile(fd);
    }
    int SyncFolder(const CString& folder) override {
        log.events.push_back("batch sync folder " + std::filesystem::path(folder).filename().string());
        return DurableBatch::Io::SyncFolder(folder);
    }
    void Placed(const CString& finalPath) override {
        log.events.push_back("placed " + std::filesystem::path(finalPath).filename().string());
    }
    EventLog& log;
};

struct ShredRecorder : CSecureDelete::Io {
    explicit ShredRecorder(EventLog& l) : log(l) {}
    ssize_t WriteAt(int fd, const void* data, size_t size, int64_t offset) override {
        log.events.push_back("write " + Shown(fd) + (offset > 0 && size == 1 ? " last" : ""));
        return CSecureDelete::Io::WriteAt(fd, data, size, offset);
    }
    void StartWriteBack(int fd, int64_t offset, size_t size) override {
        log.events.push_back("hand " + Shown(fd));
        CSecureDelete::Io::StartWriteBack(fd, offset, size);
    }
    // A file under its stand-in is shown by the name it had; one written under its own name
    // says so.
    std::string Shown(int fd) const {
        const std::string now = NameOf(fd);
        const auto was = standIns.find(now);
        return was != standIns.end() ? was->second : now + " (own name)";
    }
    int RenameNoReplace(int dirFd, const char* from, const char* to) override {
        log.events.push_back(std::string("rename ") + from);
        standIns[to] = from;
        return CSecureDelete::Io::RenameNoReplace(dirFd, from, to);
    }
    int Unlink(int dirFd, const char* name) override {
        log.events.push_back(std::string("unlink ") + (CSecureDelete::IsStandInName(name) ? "<stand-in>" : name));
        return CSecureDelete::Io::Unlink(dirFd, name);
    }
    int SyncData(int fd) override {
        log.events.push_back("shred sync one");
        return CSecureDelete::Io::SyncData(fd);
    }
    int SyncFolder(int dirFd) override {
        log.events.push_back("shred sync folder");
        return CSecureDelete::Io::SyncFolder(dirFd);
    }
    int SyncFileSystem(int fd) override {
        log.events.push_back("shred sync");
        return CSecureDelete::Io::SyncFileSystem(fd);
    }
    EventLog& log;
    std::map<std::string, std::string> standIns;  // stand-in name -> the name it took over
};

// An encryptor that holds its outputs in a batch, both layers recording into one log.
struct RecordedEncryption {
    RecordedEncryption() {
        batch.SetIo(&batchIo);
        engine.durableBatch = &batch;
    }
    EventLog recorder;
    BatchRecorder batchIo{recorder};
    ShredRecorder shredIo{recorder};
    DurableBatch batch;
    CFile file;
    EngineTest::FileEncryptor engine{&file, false, "secret", Aes()};
};

// The order of a batch of five encrypted sources in two folders, shredded in two passes:
// one sync for the outputs, then the names, then one sync for the names, and only then the
// sources, each under its stand-in, pass after pass.
void ExpectSourcesTouchedOnlyAfterTheNamesAreDurable(const EventLog& recorder) {
    const auto& e = recorder.events;
    const std::string log = testing::PrintToString(e);
    // One sync for the outputs, then the names, then one sync for the names (two folders:
    // of their file system), and only then the sources.
    EXPECT_EQ(std::count(e.begin(), e.end(), "batch sync"), 2) << log;
    EXPECT_LT(recorder.First("batch sync"), recorder.First("placed ")) << log;
    size_t namesSync = SIZE_MAX;
    for (size_t i = e.size(); i-- > 0;)
        if (e[i] == "batch sync") {
            namesSync = i;
            break;
        }
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i].rfind("placed ", 0) == 0) {
            EXPECT_LT(i, namesSync) << e[i];
        }
    const size_t lastFolderSync = namesSync;
    for (const char* touch : {"write ", "rename ", "unlink ", "shred sync"})
        EXPECT_GT(recorder.First(touch), lastFolderSync) << touch << "\n" << log;
    // Every source under its stand-in, the stand-ins on the disk (two folders: of their file
    // system); then pass after pass over the whole batch, one sync each, each piece of a file
    // larger than one handed to the disk once written; the deletions after the last.
    std::vector<std::string> shredPart(e.begin() + long(recorder.First("rename ")), e.end());
    std::vector<std::string> expected;
    for (const char* name : {"small.txt", "large.bin", ".hidden", "read-only.txt", "empty"})
        expected.push_back(std::string("rename ") + name);
    expected.push_back("shred sync");
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* name : {"small.txt", "large.bin", ".hidden", "read-only.txt"}) {
            expected.push_back(std::string("write ") + name + " last");
            expected.push_back(std::string("write ") + name);
            if (std::string(name) == "large.bin") {
                expected.push_back("hand large.bin");
                for (int piece = 1; piece < 4; ++piece) {
                    expected.push_back("write large.bin");
                    expected.push_back("hand large.bin");
                }
            }
        }
        expected.push_back("shred sync");
    }
    for (int k = 0; k < 5; ++k) expected.push_back("unlink <stand-in>");
    expected.push_back("shred sync");  // the deletions in both folders
    EXPECT_EQ(shredPart, expected);
}

TEST(DurableBatch, NoSourceIsTouchedBeforeItsOutputIsDurableInPlace) {
    TestSupport::TempDir dir;
    const std::string a = dir / "a", b = dir / "b";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    // Mixed: small and large, read-only, hidden, and one that fails in the middle (already
    // encrypted).
    struct Source {
        std::string path;
        std::string contents;
    };
    std::vector<Source> sources = {
        {a + "/small.txt", "a small file"},
        {a + "/large.bin", EngineTest::Pattern(3 * 1048576 + 5)},
        {b + "/.hidden", "hidden"},
        {b + "/read-only.txt", "read only"},
        {b + "/already.t2p", "x"},
        {a + "/empty", ""},
    };
    for (const Source& s : sources) WriteFile(s.path, s.contents);
    chmod((b + "/read-only.txt").c_str(), 0444);
    {
        // Made an encrypted file of its own beforehand.
        EngineTest::Outcome o = EngineTest::Encrypt(b + "/already.t2p");
        ASSERT_EQ(o.code, 0);
        std::filesystem::rename(o.path, b + "/already.t2p");
    }
    const std::string already = ReadFile(b + "/already.t2p");

    RecordedEncryption run;
    EventLog& recorder = run.recorder;
    ShredRecorder& shredIo = run.shredIo;
    DurableBatch& batch = run.batch;
    EngineTest::FileEncryptor& engine = run.engine;
    std::vector<int> results;
    std::vector<CSecureDelete::Target> targets;
    std::vector<std::string> outputs;
    for (const Source& s : sources) {
        CString path = s.path;
        CString hint;
        int r = engine.ProcessFile(path, hint, false, CString());
        results.push_back(r);
        if (r == 0) {
            targets.push_back({s.path, CSecureDelete::Expected::Of(engine.OpenedSourceStatus())});
            outputs.push_back(path);
        }
    }
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, -3, 0}));
    for (const std::string& o : outputs) EXPECT_FALSE(std::filesystem::exists(o)) << "not before the sync";
    std::vector<DurableBatch::Placement> placed = batch.PlaceAll();
    ASSERT_EQ(placed.size(), outputs.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].error, 0);
        EXPECT_EQ(placed[i].path, outputs[i]);
    }
    CSecureDelete shredder;
    shredder.passes = 2;
    shredder.SetIo(&shredIo);
    for (const CSecureDelete::Outcome& o : shredder.DeleteFilesSecurely(targets)) EXPECT_TRUE(o.IsGone()) << o.reason;

    ExpectSourcesTouchedOnlyAfterTheNamesAreDurable(recorder);

    // The outcome on disk: every source gone, each output complete, the failure untouched.
    for (const Source& s : sources)
        if (s.path != b + "/already.t2p") {
            EXPECT_FALSE(std::filesystem::exists(s.path)) << s.path;
        }
    EXPECT_EQ(ReadFile(b + "/already.t2p"), already);
    for (size_t i = 0; i < outputs.size(); ++i) {
        EngineTest::Outcome d = EngineTest::Decrypt(outputs[i]);
        EXPECT_EQ(d.code, 0) << outputs[i];
    }
    EXPECT_EQ(ReadFile(a + "/small.txt"), "a small file");
    EXPECT_EQ(ReadFile(a + "/large.bin"), sources[1].contents);
    EXPECT_EQ(ReadFile(b + "/read-only.txt"), "read only");
}

// A file alone (larger than a batch may hold) goes through the same steps, but syncs only
// itself: the output, then its folder, then each shred pass of the source, whose pieces go to
// the disk as they are written, none before the output's name is durable.
TEST(DurableBatch, AFileAloneSyncsItselfInTheSameOrder) {
    TestSupport::TempDir dir;
    const std::string path = dir / "big.bin";
    const std::string contents = EngineTest::Pattern(2 * 1048576 + 3);
    WriteFile(path, contents);
    RecordedEncryption run;
    EventLog& recorder = run.recorder;
    ShredRecorder& shredIo = run.shredIo;
    DurableBatch& batch = run.batch;
    EngineTest::FileEncryptor& engine = run.engine;
    CString output = path;
    CString hint;
    ASSERT_EQ(engine.ProcessFile(output, hint, false, CString()), 0);
    const CSecureDelete::Target target{path, CSecureDelete::Expected::Of(engine.OpenedSourceStatus())};
    std::vector<DurableBatch::Placement> placed = batch.PlaceAll();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].error, 0);
    CSecureDelete shredder;
    shredder.SetIo(&shredIo);
    const std::vector<CSecureDelete::Outcome> outcomes = shredder.DeleteFilesSecurely({target});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].IsGone()) << outcomes[0].reason;

    const std::vector<std::string> expected = {
        "batch sync one", "placed big.bin.t2p", "batch sync folder " + std::filesystem::path(dir.path()).filename().string(),
        "rename big.bin", "shred sync folder",
        "write big.bin last", "write big.bin", "hand big.bin", "write big.bin", "hand big.bin",
        "write big.bin", "hand big.bin", "shred sync one",
        "unlink <stand-in>", "shred sync folder"};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_FALSE(std::filesystem::exists(path));
    EngineTest::Outcome d = EngineTest::Decrypt(output);
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(ReadFile(path), contents);
}

// Decrypted in a batch: every plaintext in place, every encrypted file gone, and none of the
// descriptors the batch kept to delete them left open.
TEST(DurableBatch, DecryptionRemovesEveryEncryptedFileAndLeavesNoDescriptorOpen) {
    TestSupport::TempDir dir;
    std::vector<std::string> encrypted;
    for (int i = 0; i < 40; ++i) {
        const std::string path = dir / ("f" + std::to_string(i));
        WriteFile(path, EngineTest::Pattern(size_t(i) * 1000, unsigned(i)));
        EngineTest::Outcome o = EngineTest::Encrypt(path);
        ASSERT_EQ(o.code, 0);
        std::filesystem::remove(path);
        encrypted.push_back(o.path);
    }
    auto openDescriptors = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    const size_t before = openDescriptors();
    {
        DurableBatch batch;
        CFile file;
        EngineTest::FileDecryptor engine(&file, 0, "secret");
        engine.durableBatch = &batch;
        for (const std::string& e : encrypted) {
            CString path = e;
            CString hint;
            ASSERT_EQ(engine.ProcessFile(path, hint, false, CString()), 0) << e;
        }
        for (const DurableBatch::Placement& p : batch.PlaceAll()) EXPECT_EQ(p.error, 0) << p.path;
        EXPECT_EQ(openDescriptors(), before);
    }
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(std::filesystem::exists(encrypted[size_t(i)]));
        EXPECT_EQ(ReadFile(dir / ("f" + std::to_string(i))), EngineTest::Pattern(size_t(i) * 1000, unsigned(i)));
    }
}

// Decryption into a name another file holds, or into another folder, waits for the batch
// like the rest: nothing is placed before PlaceAll, and the file that held the name, or the
// encrypted file decrypted elsewhere, stays as it was.
TEST(DurableBatch, DecryptionIntoATakenNameOrAnotherFolderJoinsTheBatch) {
    struct Case {
        const char* what;
        bool nameTaken;
        bool toDestination;
        int result;
    };
    const Case cases[] = {
        {"name free", false, false, 0},
        {"name taken", true, false, -14},
        {"another folder", false, true, 0},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string plain = dir / "report.txt";
        WriteFile(plain, "secret contents");
        EngineTest::Outcome o = EngineTest::Encrypt(plain);
        ASSERT_EQ(o.code, 0);
        if (c.nameTaken) WriteFile(plain, "another file");
        else std::filesystem::remove(plain);
        const std::string out = dir / "out";

        DurableBatch batch;
        CFile file;
        EngineTest::FileDecryptor engine(&file, 0, "secret");
        engine.durableBatch = &batch;
        engine.toDestination = c.toDestination;
        CString path = o.path;
        CString hint;
        EXPECT_EQ(engine.ProcessFile(path, hint, false, c.toDestination ? CString(out) : CString()), c.result)
            << c.what;
        const std::string decrypted = path;
        EXPECT_FALSE(std::filesystem::exists(decrypted)) << c.what << ": placed before the batch";
        ASSERT_EQ(batch.Size(), 1u) << c.what;
        std::vector<DurableBatch::Placement> placed = batch.PlaceAll();
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].error, 0) << c.what;
        EXPECT_EQ(std::string(placed[0].path), decrypted) << c.what;
        EXPECT_EQ(ReadFile(decrypted), "secret contents") << c.what;
        EXPECT_EQ(std::filesystem::exists(o.path), c.toDestination) << c.what;
        if (c.nameTaken) {
            EXPECT_EQ(ReadFile(plain), "another file");
        }
        if (c.toDestination) {
            EXPECT_EQ(std::filesystem::path(decrypted).parent_path(), out);
        }
    }
}

// Every folder a batch fills keeps the times it had, however many of its files the batch
// holds: after the encrypted files are placed beside their sources, and after decryption
// places the plain files and removes the encrypted ones.
TEST(DurableBatch, EveryFolderKeepsItsTimes) {
    TestSupport::TempDir dir;
    const std::vector<std::string> folders = {dir / "a", dir / "b"};
    std::vector<std::string> sources;
    for (const std::string& f : folders) {
        std::filesystem::create_directories(f);
        for (int i = 0; i < 3; ++i) {
            sources.push_back(f + "/f" + std::to_string(i));
            WriteFile(sources.back(), EngineTest::Pattern(size_t(i) * 100 + 7, unsigned(i)));
        }
    }
    auto setTimes = [&] {
        for (size_t k = 0; k < folders.size(); ++k) {
            const struct timespec old[2] = {{time_t(1000000000 + k), 0}, {time_t(1200000000 + k), 500}};
            ASSERT_EQ(utimensat(AT_FDCWD, folders[k].c_str(), old, 0), 0);
        }
    };
    auto expectTimes = [&](const char* when) {
        for (size_t k = 0; k < folders.size(); ++k) {
            struct stat st;
            ASSERT_EQ(lstat(folders[k].c_str(), &st), 0);
            EXPECT_EQ(st.st_atim.tv_sec, time_t(1000000000 + k)) << folders[k] << " " << when;
            EXPECT_EQ(st.st_mtim.tv_sec, time_t(1200000000 + k)) << folders[k] << " " << when;
            EXPECT_EQ(st.st_mtim.tv_nsec, 500) << folders[k] << " " << when;
        }
    };
    auto runBatch = [](Tresora::Security::FileCipher& engine, const std::vector<std::string>& paths) {
        DurableBatch batch;
        engine.durableBatch = &batch;
        std::vector<std::string> outputs;
        for (const std::string& p : paths) {
            CString path = p;
            CString hint;
            EXPECT_EQ(engine.ProcessFile(path, hint, false, CString()), 0) << p;
            outputs.push_back(path);
        }
        for (const DurableBatch::Placement& placed : batch.PlaceAll()) EXPECT_EQ(placed.error, 0) << placed.path;
        engine.durableBatch = nullptr;
        return outputs;
    };
    setTimes();
    CFile file;
    EngineTest::FileEncryptor encryptor(&file, false, "secret", Aes());
    std::vector<std::string> encrypted = runBatch(encryptor, sources);
    expectTimes("after encryption");
    for (const std::string& s : sources) std::filesystem::remove(s);
    setTimes();
    EngineTest::FileDecryptor decryptor(&file, 0, "secret");
    EXPECT_EQ(runBatch(decryptor, encrypted), sources);
    expectTimes("after decryption");
    for (const std::string& e : encrypted) EXPECT_FALSE(std::filesystem::exists(e)) << e;
}

}  // namespace

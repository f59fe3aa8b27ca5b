// The batch engine without any front end: one table of runs over a small folder, the outcome
// of each item as data, a stop in the middle of a batch, and the files a shred must leave.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/batch/BatchEngine.h"
#include "core/engine/EncryptBuffer.h"
#include "core/engine/FileDecryptor.h"
#include "core/settings/CipherSettings.h"
#include "core/shred/CSecureDelete.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace Tresora::Batch;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

const char kPassword[] = "correct horse";

// Every call the engine makes, in order, with the stop flag set on a chosen start.
struct Recorder : BatchObserver {
    std::vector<ScanNote> notes;
    std::vector<size_t> started;
    std::vector<ItemResult> done;
    size_t total = SIZE_MAX;
    std::atomic<bool>* stopOnStart = nullptr;
    void Noted(const ScanNote& n) override { notes.push_back(n); }
    void Started(size_t files) override { total = files; }
    void ItemStarted(size_t index, const CString&, int64_t) override {
        started.push_back(index);
        if (stopOnStart) stopOnStart->store(true);
    }
    void ItemDone(const ItemResult& r) override { done.push_back(r); }
};

// Every regular file below root with its contents, by relative path.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && !e.is_symlink()) out[fs::relative(e.path(), root).string()] = ReadFile(e.path());
    return out;
}

std::map<std::string, std::string> Folder(const std::string& root) {
    const std::map<std::string, std::string> files = {
        {"a.txt", "alpha"}, {"sub/b.bin", std::string(7000, 'b')}, {"sub/deeper/c", ""},
        {".hidden", "hidden text"}};
    for (const auto& [name, data] : files) {
        fs::create_directories(fs::path(root + "/" + name).parent_path());
        WriteFile(root + "/" + name, data);
    }
    return files;
}

BatchSummary RunPlan(Operation op, const std::string& folder, Recorder& rec,
                     const std::string& staging = "", const StopRequest& stop = StopRequest()) {
    BatchPlan plan;
    plan.operation = op;
    plan.folders = {folder};
    plan.password = kPassword;
    plan.stagingFolder = staging;
    BatchEngine engine(plan, rec);
    return engine.Run(stop);
}

// The plaintext an encrypted file holds, by the file engine's own decryptor into another
// folder.
std::string Decrypted(const std::string& t2p, const std::string& into) {
    CFile file;
    Tresora::Security::FileDecryptor d(&file, false, kPassword);
    d.toDestination = true;
    CString path = t2p, hint;
    EXPECT_EQ(d.ProcessFile(path, hint, false, into), 0) << t2p;
    return ReadFile(path);
}

TEST(BatchEngine, EveryOperationGivesOneOutcomePerItemInListOrder) {
    const struct {
        Operation op;
        const char* what;
    } rows[] = {
        {Operation::Encrypt, "encrypt"},
        {Operation::Decrypt, "decrypt"},
        {Operation::Shred, "shred"},
        {Operation::EncryptCopy, "encrypted copies"},
        {Operation::DecryptCopy, "decrypted copies"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::TempDir dir;
        const std::string root = dir / "docs";
        const auto plain = Folder(root);
        const bool decrypting = row.op == Operation::Decrypt || row.op == Operation::DecryptCopy;
        if (decrypting) {
            Recorder first;
            ASSERT_EQ(RunPlan(Operation::Encrypt, root, first).done, plain.size());
        }
        const auto before = Snapshot(root);
        Recorder rec;
        const std::string staging = dir / "staging";
        const BatchSummary s = RunPlan(row.op, root, rec, staging);
        EXPECT_EQ(rec.total, plain.size());
        EXPECT_EQ(s.done, plain.size());
        EXPECT_EQ(s.failed, 0u);
        EXPECT_FALSE(s.stopped);
        ASSERT_EQ(rec.done.size(), plain.size());
        for (size_t i = 0; i < rec.done.size(); ++i) {
            const ItemResult& r = rec.done[i];
            EXPECT_EQ(r.index, i) << "in list order";
            EXPECT_TRUE(IsDone(r.outcome)) << r.path;
            std::string rel = fs::relative(r.path, root).string();
            if (decrypting) {
                // The encrypted file: its plaintext and a trailer.
                ASSERT_EQ(rel.substr(rel.size() - 4), ".t2p");
                rel.resize(rel.size() - 4);
                EXPECT_GT(r.bytes, int64_t(plain.at(rel).size())) << rel;
            } else {
                EXPECT_EQ(r.bytes, int64_t(plain.at(rel).size())) << rel;
            }
        }
        const auto after = Snapshot(root);
        if (row.op == Operation::Shred) {
            EXPECT_TRUE(after.empty()) << "every file gone";
        } else if (row.op == Operation::Decrypt) {
            EXPECT_EQ(after, plain) << "every plaintext back, no encrypted file left";
        } else if (row.op == Operation::DecryptCopy) {
            EXPECT_EQ(after, before) << "the encrypted files stay";
            for (const ItemResult& r : rec.done) {
                EXPECT_EQ(r.output.rfind(staging + "/", 0), 0u) << r.output;
                std::string rel = fs::relative(r.path, root).string();
                rel.resize(rel.size() - 4);
                EXPECT_EQ(ReadFile(r.output), plain.at(rel)) << rel;
            }
        } else {
            const std::string out = row.op == Operation::Encrypt ? root : staging;
            if (row.op == Operation::EncryptCopy) {
                EXPECT_EQ(after, plain) << "the sources stay";
            }
            for (const ItemResult& r : rec.done) {
                ASSERT_FALSE(r.output.empty()) << r.path;
                EXPECT_EQ(r.output.rfind(out + "/", 0), 0u) << r.output;
                if (row.op == Operation::Encrypt) {
                    EXPECT_FALSE(fs::exists(r.path)) << r.path;
                }
                const std::string rel = fs::relative(r.path, root).string();
                EXPECT_EQ(Decrypted(r.output, dir / "check"), plain.at(rel)) << rel;
                fs::remove_all(dir / "check");
            }
        }
    }
}

TEST(BatchEngine, AStopInTheMiddleOfABatchUndoesIt) {
    for (Operation op : {Operation::Encrypt, Operation::Decrypt, Operation::Shred, Operation::DecryptCopy}) {
        SCOPED_TRACE(int(op));
        TestSupport::TempDir dir;
        const std::string root = dir / "docs";
        const std::string staging = dir / "staging";
        fs::create_directories(staging);
        Folder(root);
        if (op == Operation::Decrypt || op == Operation::DecryptCopy) {
            Recorder first;
            RunPlan(Operation::Encrypt, root, first);
        }
        const auto before = Snapshot(root);
        std::atomic<bool> stop{false};
        Recorder rec;
        rec.stopOnStart = &stop;
        const BatchSummary s = RunPlan(op, root, rec, staging, StopRequest(stop));
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.done + s.failed, 0u);
        EXPECT_EQ(s.cancelled, before.size());
        for (const ItemResult& r : rec.done) EXPECT_EQ(r.outcome, Outcome::Cancelled) << r.path;
        EXPECT_EQ(Snapshot(root), before) << "as it was: no output, no source gone, nothing left over";
        EXPECT_TRUE(Snapshot(staging).empty()) << "no copy of the batch in flight stays";
    }
}

// The cases where the plaintext must stay: it is encrypted, but the item is not done.
TEST(BatchEngine, APlaintextThatMustStayIsEncryptedButNotDone) {
    const struct {
        const char* what;
        std::function<void(const std::string& path, const std::string& dir)> before;
        std::function<void(const std::string& path)> atOutput;
        const char* reason;
    } rows[] = {
        {"a second hard link", [](const std::string& p, const std::string& d) { ::link(p.c_str(), (d + "/other").c_str()); },
         nullptr, "hard links"},
        {"appended to once its encrypted file appears", nullptr,
         [](const std::string& p) { std::ofstream(p, std::ios::app) << " and a save"; }, CSecureDelete::kChangedText},
        {"saved over once its encrypted file appears", nullptr,
         [](const std::string& p) {
             WriteFile(p + "~", "a new text");
             ::rename((p + "~").c_str(), p.c_str());
         },
         CSecureDelete::kChangedText},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::TempDir dir;
        const std::string root = dir / "docs";
        fs::create_directories(root);
        const std::string file = root + "/notes.txt";
        WriteFile(file, "the text");
        if (row.before) row.before(file, dir.path());
        BatchPlan plan;
        plan.operation = Operation::Encrypt;
        plan.files = {file};
        plan.password = kPassword;
        if (row.atOutput)
            plan.stageHook = [&](Tresora::Security::FileCipher::Stage stage, CFile*) {
                if (stage == Tresora::Security::FileCipher::Stage::OutputInPlace) row.atOutput(file);
            };
        Recorder rec;
        BatchEngine engine(plan, rec);
        const BatchSummary s = engine.Run();
        EXPECT_EQ(s.done, 0u);
        EXPECT_EQ(s.failed, 1u);
        ASSERT_EQ(rec.done.size(), 1u);
        EXPECT_EQ(rec.done[0].outcome, Outcome::SourceKept);
        EXPECT_FALSE(IsDone(rec.done[0].outcome));
        EXPECT_EQ(rec.done[0].output, file + ".t2p");
        EXPECT_NE(rec.done[0].reason.find(row.reason), std::string::npos) << rec.done[0].reason;
        EXPECT_TRUE(fs::exists(file + ".t2p"));
        const std::string kept = ReadFile(file);
        EXPECT_NE(kept.find_first_not_of('\0'), std::string::npos) << "the plaintext keeps its contents";
        for (auto& e : fs::directory_iterator(root))
            EXPECT_FALSE(CSecureDelete::IsStandInName(e.path().filename().string())) << e.path();
    }
}

TEST(BatchEngine, StandInsOfAnInterruptedShredAreShreddedByTheScan) {
    TestSupport::TempDir dir;
    const std::string root = dir / "docs";
    fs::create_directories(root);
    const std::string standIn = root + "/" + CSecureDelete::StandInName();
    WriteFile(standIn, "half overwritten plaintext");
    // Names that only look alike are the user's own and stay.
    const std::vector<std::string> lookalikes = {
        std::string(CSecureDelete::kStandInPrefix) + "0123456789ABCDEF",
        std::string(CSecureDelete::kStandInPrefix) + "0123456789abcde",
        std::string(CSecureDelete::kStandInPrefix) + "0123456789abcdef0",
        "tresora-shred.0123456789abcdef"};
    for (const std::string& n : lookalikes) WriteFile(root + "/" + n, "mine");
    Recorder rec;
    BatchPlan plan;
    plan.operation = Operation::Shred;
    plan.folders = {root};
    BatchEngine engine(plan, rec);
    engine.Scan();
    EXPECT_FALSE(fs::exists(standIn));
    ASSERT_EQ(rec.notes.size(), 1u);
    EXPECT_EQ(rec.notes[0].kind, ScanNote::LeftoverRemoved);
    EXPECT_EQ(rec.notes[0].path, standIn);
    EXPECT_EQ(engine.Files().size(), lookalikes.size());
    for (const std::string& n : lookalikes) EXPECT_EQ(ReadFile(root + "/" + n), "mine") << n;
}

}  // namespace

namespace {

// A run killed after its output was durable but before its source went leaves both. The next
// run only removes the source; an output that does not hold the source is no such pair.
TEST(BatchEngine, ARunKilledBeforeItsSourceWentIsFinishedWithoutADuplicate) {
    const struct {
        Operation op;
        bool samePair;
        const char* what;
    } rows[] = {
        {Operation::Encrypt, true, "encrypt, the .t2p holds the plaintext"},
        {Operation::Encrypt, false, "encrypt, the .t2p holds another text"},
        {Operation::Decrypt, true, "decrypt, the plaintext is the .t2p's"},
        {Operation::Decrypt, false, "decrypt, the plaintext differs"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::TempDir dir;
        const std::string root = dir / "docs";
        fs::create_directories(root);
        const std::string file = root + "/report.txt";
        Tresora::Security::CipherSettings settings;
        settings.LoadDefaults();
        CString encrypted;
        ASSERT_EQ(Tresora::Security::EncryptBuffer(row.samePair ? "the report" : "an older report", "report.txt",
                                                   kPassword, "", settings, encrypted),
                  0);
        WriteFile(file, "the report");
        WriteFile(file + ".t2p", encrypted);
        Recorder rec;
        const BatchSummary s = RunPlan(row.op, root, rec);
        const auto after = Snapshot(root);
        if (row.op == Operation::Encrypt) {
            // The encrypted file is the only file run over: the plaintext.
            EXPECT_EQ(s.done, 1u);
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(after.size(), row.samePair ? 1u : 2u) << "a second encrypted file only for another text";
            if (row.samePair) {
                EXPECT_EQ(after.at("report.txt.t2p"), encrypted);
            }
        } else {
            EXPECT_EQ(after.count("report.txt.t2p"), 0u);
            EXPECT_EQ(after.at("report.txt"), "the report");
            EXPECT_EQ(after.size(), row.samePair ? 1u : 2u) << "a numbered plaintext only for another text";
        }
    }
}

}  // namespace

namespace {

// Copies for a container: each file's copy in the folder the front end gives it, so that two
// files of one name from different folders keep that name; a file without a folder fails
// alone. A window's own cancel flag, read through a call, stops the run like an atomic one.
TEST(BatchEngine, EncryptedCopiesGoToEachFilesOwnFolder) {
    TestSupport::TempDir dir;
    const std::string root = dir / "docs";
    fs::create_directories(root + "/one");
    fs::create_directories(root + "/two");
    WriteFile(root + "/one/same.txt", "first");
    WriteFile(root + "/two/same.txt", "second");
    WriteFile(root + "/left.txt", "no folder for me");
    BatchPlan plan;
    plan.operation = Operation::EncryptCopy;
    plan.files = {root + "/one/same.txt", root + "/two/same.txt", root + "/left.txt"};
    plan.password = kPassword;
    std::vector<std::string> asked;
    plan.copyFolder = [&](size_t index, const CString& path) -> CString {
        asked.push_back(path);
        if (index == 2) return CString();
        const std::string folder = dir / ("copy" + std::to_string(index));
        fs::create_directories(folder);
        return folder;
    };
    Recorder rec;
    BatchEngine engine(plan, rec);
    const BatchSummary s = engine.Run();
    EXPECT_EQ(s.done, 2u);
    EXPECT_EQ(s.failed, 1u);
    ASSERT_EQ(rec.done.size(), 3u);
    EXPECT_EQ(rec.done[0].output, dir / "copy0/same.txt.t2p");
    EXPECT_EQ(rec.done[1].output, dir / "copy1/same.txt.t2p");
    EXPECT_EQ(rec.done[2].outcome, Outcome::Failed);
    EXPECT_EQ(Decrypted(rec.done[0].output, dir / "check0"), "first");
    EXPECT_EQ(Decrypted(rec.done[1].output, dir / "check1"), "second");
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(ReadFile(root + "/left.txt"), "no folder for me");

    bool cancel = false;
    BatchPlan again;
    again.operation = Operation::Encrypt;
    again.files = {root + "/left.txt"};
    again.password = kPassword;
    Recorder stopped;
    BatchEngine second(again, stopped);
    cancel = true;
    const BatchSummary t = second.Run(StopRequest(std::function<bool()>([&] { return cancel; })));
    EXPECT_TRUE(t.stopped);
    EXPECT_EQ(t.cancelled, 1u);
    EXPECT_EQ(ReadFile(root + "/left.txt"), "no folder for me");
    EXPECT_FALSE(fs::exists(root + "/left.txt.t2p"));

    // A stop in a run of copies keeps the copies finished before it: no source was touched.
    std::atomic<bool> halt{false};
    BatchPlan copies;
    copies.operation = Operation::EncryptCopy;
    copies.files = {root + "/one/same.txt", root + "/two/same.txt"};
    copies.password = kPassword;
    copies.stagingFolder = dir / "staged";
    copies.oneThread = true;
    fs::create_directories(dir / "staged");
    // The stop comes as the second file is taken: that file is not worked on.
    struct StopOnSecond : Recorder {
        void ItemStarted(size_t index, const CString& path, int64_t bytes) override {
            Recorder::ItemStarted(index, path, bytes);
            if (started.size() == 2) halt->store(true);
        }
        std::atomic<bool>* halt = nullptr;
    } halted;
    halted.halt = &halt;
    BatchEngine third(copies, halted);
    const BatchSummary u = third.Run(StopRequest(halt));
    EXPECT_TRUE(u.stopped);
    EXPECT_EQ(u.done, 1u);
    EXPECT_EQ(u.cancelled, 1u);
    ASSERT_FALSE(halted.done.empty());
    EXPECT_TRUE(IsDone(halted.done[0].outcome));
    EXPECT_EQ(Decrypted(halted.done[0].output, dir / "check2"), "first");
}

}  // namespace

namespace {

// SIGTERM in the middle of a batch, with the session end installed (as the windowed programs
// do): the run stops before its next file and undoes the batch in hand, and the process lives
// on while its operation records it. In a child, so that this process keeps its runs.
TEST(BatchEngine, SigtermStopsARunAtASafePoint) {
    TestSupport::TempDir dir;
    const std::string root = dir / "docs";
    Folder(root);
    const auto before = Snapshot(root);
    const pid_t pid = ::fork();
    if (pid == 0) {
        InstallSessionEnd();
        struct TermOnSecond : Recorder {
            void ItemStarted(size_t index, const CString& path, int64_t bytes) override {
                Recorder::ItemStarted(index, path, bytes);
                if (started.size() == 2) ::raise(SIGTERM);
            }
        } rec;
        BatchPlan plan;
        plan.operation = Operation::Encrypt;
        plan.folders = {root};
        plan.password = kPassword;
        plan.oneThread = true;
        // As a front end: its operation outlives the run (the program would end with it).
        RunInFlight operation;
        BatchEngine engine(plan, rec);
        const BatchSummary s = engine.Run();
        const bool ok = s.stopped && s.done == 0 && rec.started.size() == 2 && Snapshot(root) == before;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Snapshot(root), before);
}

}  // namespace

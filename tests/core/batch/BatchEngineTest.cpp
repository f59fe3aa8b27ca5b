// The batch engine without any front end: one table of runs over a small folder, the outcome
// of each item as data, a stop in the middle of a batch, and the files a shred must leave.
#include <gtest/gtest.h>
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/batch/BatchEngine.h"
#include "core/engine/EncryptBuffer.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"
#include "core/settings/CipherSettings.h"
#include "core/shred/CSecureDelete.h"
#include "tests/core/batch/BatchTestSupport.h"
#include "tests/support/EncryptedFiles.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace Tresora::Batch;
using namespace BatchTest;
using TestSupport::OpensTo;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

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
            for (const ItemResult& r : rec.done) {
                std::string rel = fs::relative(r.path, root).string();
                rel.resize(rel.size() - 4);
                EXPECT_EQ(r.output, root + "/" + rel) << "each item names its own plaintext";
            }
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

// Files named one by one with the folder the user chose them from (a library or a file
// manager's selection expanded earlier): a folder below it that became a link to elsewhere
// fails its files and leads nowhere; the other files are done.
TEST(BatchEngine, AFolderBelowAChosenFolderSwappedForALinkFailsItsFilesOnly) {
    for (Operation op : {Operation::Encrypt, Operation::Decrypt, Operation::Shred, Operation::EncryptCopy}) {
        SCOPED_TRACE(int(op));
        TestSupport::TempDir dir;
        const std::string root = dir / "docs";
        const std::string outside = dir / "outside";
        const std::string staging = dir / "staging";
        fs::create_directories(root + "/sub");
        fs::create_directories(outside);
        WriteFile(root + "/top.txt", "top");
        WriteFile(root + "/sub/x.txt", "inside");
        WriteFile(outside + "/x.txt", "outside");
        std::string ext;
        if (op == Operation::Decrypt) {
            Recorder first, second;
            ASSERT_EQ(RunPlan(Operation::Encrypt, root, first).done, 2u);
            ASSERT_EQ(RunPlan(Operation::Encrypt, outside, second).done, 1u);
            ext = ".t2p";
        }
        fs::rename(root + "/sub", dir / "sub moved");
        fs::create_directory_symlink(outside, root + "/sub");
        const auto outsideBefore = Snapshot(outside);
        BatchPlan plan;
        plan.operation = op;
        plan.password.Assign(kPassword);
        plan.stagingFolder = staging;
        plan.files = {root + "/top.txt" + ext, root + "/sub/x.txt" + ext};
        plan.fileRoots = {root, root + "/"};
        Recorder rec;
        const BatchSummary summary = BatchEngine(plan, rec).Run();
        EXPECT_EQ(Snapshot(outside), outsideBefore) << "nothing behind the link read or changed";
        EXPECT_EQ(summary.done, 1u);
        ASSERT_EQ(rec.done.size(), 2u);
        EXPECT_TRUE(IsDone(rec.done[0].outcome)) << rec.done[0].path;
        EXPECT_EQ(rec.done[1].outcome, Outcome::Failed);
        EXPECT_NE(rec.done[1].code, 0);
        EXPECT_TRUE(rec.done[1].error == ELOOP || rec.done[1].error == ENOTDIR) << rec.done[1].error;
        EXPECT_NE(rec.done[1].reason.find("replaced by a link"), std::string::npos) << rec.done[1].reason;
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
        plan.password.Assign(kPassword);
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
    plan.password.Assign(kPassword);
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
    again.password.Assign(kPassword);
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
    copies.password.Assign(kPassword);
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
        plan.password.Assign(kPassword);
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


// The change of password: each file's outcome as data, and what each file opens with after.
// A file the old password does not open, a file with a second name, a file swapped for
// another after the list was made and the files after a stop are left exactly as they were.
TEST(BatchEngine, ReKeyingGivesEachFileTheNewPasswordOrLeavesItAsItWas) {
    const CString kNew = "new password";
    const std::vector<std::string> names = {"one.txt", "two.txt", "three.txt"};
    struct Row {
        const char* name;
        // Before the run, given the folder; during it, at each re-keying stage of a file.
        std::function<void(const std::string&)> before;
        std::function<void(const std::string& folder, Tresora::Security::FileCipher::Stage)> during;
        bool stopAtSecond;          // a stop asked for as the second file is taken
        std::vector<Outcome> outcomes;  // per file; Cancelled: not reached
        // What during did to the files as they were before the run (null: nothing).
        std::function<void(std::map<std::string, std::string>&)> moved;
    };
    auto linkTwo = [](const std::string& f) { fs::create_hard_link(f + "/two.txt.t2p", f + "/second name"); };
    auto otherPassword = [](const std::string& f) {
        // two.txt.t2p under a password the run does not know.
        const std::string data = ReadFile(f + "/two.txt.t2p");
        Tresora::Security::CipherSettings s;
        s.LoadDefaults();
        fs::remove(f + "/two.txt.t2p");
        WriteFile(f + "/two.txt", "not theirs");
        CFile source;
        Tresora::Security::FileEncryptor e(&source, false, "someone else's", s);
        CString path = f + "/two.txt", hint;
        ASSERT_EQ(e.ProcessFile(path, hint, false, CString()), 0);
        ASSERT_EQ(path, f + "/two.txt.t2p");
    };
    auto swapped = [](std::map<std::string, std::string>& files) {
        files["two.txt.t2p"] = files["three.txt.t2p"];
        files.erase("three.txt.t2p");
    };
    auto replaceOne = [once = std::make_shared<bool>(false)](const std::string& f,
                                                             Tresora::Security::FileCipher::Stage stage) {
        // As one's new form is written, a copy of the old one takes its name (another file).
        if (stage != Tresora::Security::FileCipher::Stage::ContentsWritten || *once) return;
        *once = true;
        fs::copy_file(f + "/one.txt.t2p", f + "/copy");
        fs::rename(f + "/copy", f + "/one.txt.t2p");
    };
    auto linkOne = [once = std::make_shared<bool>(false)](const std::string& f,
                                                          Tresora::Security::FileCipher::Stage stage) {
        if (stage != Tresora::Security::FileCipher::Stage::ContentsWritten || *once) return;
        *once = true;
        fs::create_hard_link(f + "/one.txt.t2p", f + "/second name");
    };
    auto swapTwo = [](const std::string& f, Tresora::Security::FileCipher::Stage stage) {
        // As the first file is opened, three's encrypted file is moved over two's.
        if (stage == Tresora::Security::FileCipher::Stage::SourceOpened && fs::exists(f + "/three.txt.t2p"))
            fs::rename(f + "/three.txt.t2p", f + "/two.txt.t2p");
    };
    const Row rows[] = {
        {"every file re-keyed", nullptr, nullptr, false, {Outcome::Done, Outcome::Done, Outcome::Done}, nullptr},
        {"a file the old password does not open", otherPassword, nullptr, false,
         {Outcome::Done, Outcome::Failed, Outcome::Done}, nullptr},
        {"a file with a second name", linkTwo, nullptr, false, {Outcome::Done, Outcome::Failed, Outcome::Done}, nullptr},
        {"a file swapped for another after the list", nullptr, swapTwo, false,
         {Outcome::Done, Outcome::Failed, Outcome::Failed}, swapped},
        {"the file in hand replaced before its new form takes its place", nullptr, replaceOne, false,
         {Outcome::Failed, Outcome::Done, Outcome::Done}, nullptr},
        {"a second name given to the file in hand", nullptr, linkOne, false,
         {Outcome::Failed, Outcome::Done, Outcome::Done},
         [](std::map<std::string, std::string>& files) { files["second name"] = files["one.txt.t2p"]; }},
        {"a stop between two files", nullptr, nullptr, true,
         {Outcome::Done, Outcome::Cancelled, Outcome::Cancelled}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestSupport::TempDir dir;
        const std::string folder = dir / "docs";
        fs::create_directories(folder);
        std::map<std::string, std::string> plain;
        for (const std::string& n : names) WriteFile(folder + "/" + n, plain[n] = "text of " + n);
        Recorder encrypting;
        ASSERT_EQ(RunPlan(Operation::Encrypt, folder, encrypting).done, names.size());
        if (row.before) row.before(folder);
        auto before = Snapshot(folder);

        BatchPlan plan;
        plan.operation = Operation::Rekey;
        for (const std::string& n : names) plan.files.push_back(folder + "/" + n + ".t2p");
        plan.oldPassword.Assign(kPassword);
        plan.password.Assign(kNew);
        plan.hint = "new hint";
        plan.stageHook = [&](Tresora::Security::FileCipher::Stage s, CFile*) {
            if (row.during) row.during(folder, s);
        };
        // What a row does during the run happens between two files of one thread.
        plan.oneThread = row.during || row.stopAtSecond;
        std::atomic<bool> stop{false};
        Recorder rec;
        rec.onStart = [&](size_t index) {
            if (row.stopAtSecond && index == 1) stop = true;
        };
        BatchEngine engine(plan, rec);
        const BatchSummary summary = engine.Run(StopRequest(stop));
        EXPECT_EQ(summary.stopped, row.stopAtSecond);

        std::vector<Outcome> outcomes(names.size(), Outcome::Cancelled);
        for (const ItemResult& r : rec.done) {
            outcomes[r.index] = r.outcome;
            if (r.outcome == Outcome::Failed) {
                EXPECT_NE(r.code, 0) << r.path;
            }
        }
        EXPECT_EQ(outcomes, row.outcomes);
        if (row.moved) row.moved(before);
        const auto after = Snapshot(folder);
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string file = names[i] + ".t2p";
            SCOPED_TRACE(file);
            if (row.outcomes[i] == Outcome::Done) {
                EXPECT_EQ(OpensTo(folder + "/" + file, kNew), plain[names[i]]);
                EXPECT_FALSE(OpensTo(folder + "/" + file, kPassword)) << "the old password no longer opens it";
                EXPECT_EQ(Tresora::Security::ReadPasswordHint(folder + "/" + file), "new hint");
            } else if (before.count(file)) {
                EXPECT_EQ(after.count(file) ? after.at(file) : "(gone)", before.at(file)) << "left as it was";
            }
        }
        // Nothing left beside the files: no half-written new file.
        for (const auto& [name, data] : after) EXPECT_TRUE(before.count(name)) << name;
    }
}

}  // namespace

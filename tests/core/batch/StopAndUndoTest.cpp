// A stop takes effect at once, inside a batch and inside a large file: what was not touched
// stays as it was under its own name, what was done stays done, or is put back when the front
// end asks for it (the windows' Cancel). And what the engine acts on is the file it listed:
// one saved over since is kept, as is a file another program only reads.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/batch/BatchEngine.h"
#include "core/engine/CFileHeader.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileEncryptor.h"
#include "core/engine/StagedOutputFile.h"
#include "core/settings/CipherSettings.h"
#include "core/shred/CSecureDelete.h"
#include "tests/core/batch/BatchTestSupport.h"
#include "tests/support/EncryptedFiles.h"
#include "tests/support/FolderReader.h"
#include "tests/support/TempDir.h"

namespace {

using namespace BatchTest;
using Tresora::Security::CipherSettings;
using Tresora::Security::FileCipher;

// The names in a folder (not below it).
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

bool AnyLeftover(const std::string& folder) {
    for (const std::string& name : Names(folder))
        if (CSecureDelete::IsStandInName(name) || Tresora::Security::StagedOutputFile::IsStagedName(name)) return true;
    return false;
}

// Encrypts path alone with its own hint and cipher; the encrypted file's path.
std::string EncryptWith(const std::string& path, const std::string& hint, int cipherId) {
    CipherSettings defaults;
    defaults.LoadDefaults();
    const CipherSettings settings(cipherId, defaults.GetHashId(), defaults.GetKeyLength(), defaults.GetVersion());
    CFile source;
    Tresora::Security::FileEncryptor engine(&source, false, kPassword, settings);
    CString p = path, h = hint;
    EXPECT_EQ(engine.ProcessFile(p, h, false, CString()), 0);
    ::unlink(path.c_str());
    return p;
}

// A descriptor limit that makes a batch hold two files, for the life of a scope.
class TwoFilesABatch {
public:
    TwoFilesABatch() {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit low = m_saved;
        low.rlim_cur = 64 + 3 * 2;
        ::setrlimit(RLIMIT_NOFILE, &low);
    }
    ~TwoFilesABatch() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    struct rlimit m_saved {};
};

struct UndoRecorder : Recorder {
    std::vector<ItemResult> undone;
    size_t undoing = 0;
    void Undoing(size_t n) override { undoing = n; }
    void ItemUndone(const ItemResult& r) override { undone.push_back(r); }
};

TEST(BatchEngine, AStopDuringTheShredOfABatchTakesBackItsEncryptions) {
    // The encrypted files of the batch are in place and the plaintexts about to be shredded
    // when the stop comes: no plaintext has been touched, so each encryption is taken back.
    TestSupport::TempDir dir;
    const std::string root = dir / "docs";
    Folder(root);
    const auto before = Snapshot(root);
    std::atomic<bool> stop{false};
    BatchPlan plan;
    plan.operation = Operation::Encrypt;
    plan.folders = {root};
    plan.password.Assign(kPassword);
    plan.stageHook = [&](FileCipher::Stage stage, CFile*) {
        if (stage == FileCipher::Stage::OutputInPlace) stop = true;
    };
    Recorder rec;
    BatchEngine engine(plan, rec);
    const BatchSummary s = engine.Run(StopRequest(stop));
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.done + s.failed, 0u);
    for (const ItemResult& r : rec.done) EXPECT_EQ(r.outcome, Outcome::Cancelled) << r.path;
    EXPECT_EQ(Snapshot(root), before) << "no encrypted file stays, no plaintext went";
}

TEST(BatchEngine, AStopInsideALargeFileLeavesItAsItWas) {
    // The stop comes once the file's output exists: the work stops between two chunks, the
    // output goes and the file is as it was.
    for (Operation op : {Operation::Encrypt, Operation::Decrypt, Operation::EncryptCopy, Operation::Rekey}) {
        SCOPED_TRACE(int(op));
        TestSupport::TempDir dir;
        const std::string root = dir / "docs";
        const std::string staging = dir / "staging";
        fs::create_directories(root);
        fs::create_directories(staging);
        // Three chunks of the cipher's.
        WriteFile(root + "/large.bin", std::string(11 * 1048576, 'L'));
        if (op == Operation::Decrypt || op == Operation::Rekey) EncryptWith(root + "/large.bin", "", 1);
        const auto before = Snapshot(root);
        std::atomic<bool> stop{false};
        BatchPlan plan;
        plan.operation = op;
        plan.folders = {root};
        plan.password.Assign(kPassword);
        plan.oldPassword.Assign(kPassword);
        plan.stagingFolder = staging;
        plan.rekeyChunkSize = 65536;
        plan.stageHook = [&](FileCipher::Stage stage, CFile*) {
            if (stage == FileCipher::Stage::OutputCreated) stop = true;
        };
        Recorder rec;
        BatchEngine engine(plan, rec);
        const BatchSummary s = engine.Run(StopRequest(stop));
        EXPECT_TRUE(s.stopped);
        ASSERT_EQ(rec.done.size(), 1u);
        EXPECT_EQ(rec.done[0].outcome, Outcome::Cancelled);
        EXPECT_EQ(Snapshot(root), before);
        EXPECT_FALSE(AnyLeftover(root));
        EXPECT_TRUE(Snapshot(staging).empty());
    }
}

TEST(BatchEngine, AStoppedRunPutsBackWhatItHadDoneWhenAsked) {
    // Six files, two a batch, one after another: the stop comes as the fifth is taken, after two
    // batches were done. Their four files go back (decrypted again, encrypted again with their
    // own hint and cipher, their copies removed); the fifth and sixth were never touched.
    for (Operation op : {Operation::Encrypt, Operation::Decrypt, Operation::EncryptCopy, Operation::DecryptCopy}) {
        SCOPED_TRACE(int(op));
        const bool decrypting = op == Operation::Decrypt || op == Operation::DecryptCopy;
        TestSupport::TempDir dir;
        const std::string root = dir / "docs";
        const std::string staging = dir / "staging";
        fs::create_directories(root);
        fs::create_directories(staging);
        std::map<std::string, std::string> plain;      // name -> contents
        std::map<std::string, std::pair<std::string, int>> keying;  // plaintext -> hint, cipher
        for (int i = 0; i < 6; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            plain[name] = std::string(1000 + i, char('a' + i));
            WriteFile(root + "/" + name, plain[name]);
            if (!decrypting) continue;
            keying[plain[name]] = {"hint " + std::to_string(i), i % 2};
            EncryptWith(root + "/" + name, "hint " + std::to_string(i), i % 2);
        }
        const auto before = Snapshot(root);
        std::atomic<bool> stop{false};
        BatchPlan plan;
        plan.operation = op;
        plan.folders = {root};
        plan.password.Assign(kPassword);
        plan.stagingFolder = staging;
        plan.oneThread = true;
        plan.undoOnStop = true;
        UndoRecorder rec;
        rec.onStart = [&](size_t) {
            if (rec.started.size() == 5) stop = true;
        };
        BatchSummary s;
        {
            TwoFilesABatch limit;
            BatchEngine engine(plan, rec);
            s = engine.Run(StopRequest(stop));
        }
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.done, 4u);
        EXPECT_EQ(rec.undoing, 4u);
        EXPECT_EQ(s.undone, 4u);
        EXPECT_EQ(s.undoFailed, 0u);
        ASSERT_EQ(rec.undone.size(), 4u);
        for (const ItemResult& r : rec.undone) EXPECT_EQ(r.outcome, Outcome::Done) << r.path << " " << r.reason;
        EXPECT_TRUE(Snapshot(staging).empty()) << "no copy stays";
        EXPECT_FALSE(AnyLeftover(root));
        if (!decrypting) {
            EXPECT_EQ(Snapshot(root), before);
            continue;
        }
        // Every file is encrypted again, opens to its plaintext and keeps its hint and cipher.
        const auto after = Snapshot(root);
        ASSERT_EQ(after.size(), 6u);
        for (const auto& [name, data] : after) {
            const std::string path = root + "/" + name;
            const std::optional<std::string> opened = TestSupport::OpensTo(path, kPassword);
            ASSERT_TRUE(opened) << name << " stayed decrypted";
            ASSERT_TRUE(keying.count(*opened)) << name;
            EXPECT_EQ(Tresora::Security::StoredHint(path), keying[*opened].first) << name;
            EXPECT_EQ(Tresora::Security::ReadCipherSettings(path).GetCipherId(), keying[*opened].second) << name;
        }
    }
}

TEST(BatchEngine, AShredKeepsAFileChangedOrSavedOverSinceItWasListed) {
    TestSupport::TempDir dir;
    const std::string root = dir / "docs";
    fs::create_directories(root);
    for (const char* name : {"a", "b", "c", "d"}) WriteFile(root + "/" + name, std::string(5000, *name));
    BatchPlan plan;
    plan.operation = Operation::Shred;
    plan.files = {root + "/a", root + "/b", root + "/c", root + "/d"};
    Recorder rec;
    BatchEngine engine(plan, rec);
    engine.Scan();
    // Between the list and the shred: b saved over by an editor (a new file renamed over its
    // name), c written to, d replaced by a file that took its name.
    WriteFile(root + "/b.saving", "saved after the list");
    fs::rename(root + "/b.saving", root + "/b");
    {
        std::ofstream append(root + "/c", std::ios::app);
        append << " and more";
    }
    fs::remove(root + "/d");
    WriteFile(root + "/d", "a new d");
    const BatchSummary s = engine.Run();
    EXPECT_EQ(s.done, 1u);
    EXPECT_EQ(s.failed, 3u);
    for (const ItemResult& r : rec.done) {
        if (r.path == root + "/a") {
            EXPECT_EQ(r.outcome, Outcome::Done);
            continue;
        }
        EXPECT_EQ(r.outcome, Outcome::Failed) << r.path;
        EXPECT_EQ(r.reason, CSecureDelete::kNotListedText) << r.path;
    }
    EXPECT_FALSE(fs::exists(root + "/a"));
    EXPECT_EQ(ReadFile(root + "/b"), "saved after the list");
    EXPECT_EQ(ReadFile(root + "/c"), std::string(5000, 'c') + " and more");
    EXPECT_EQ(ReadFile(root + "/d"), "a new d");
    EXPECT_FALSE(AnyLeftover(root));
}

TEST(BatchEngine, WhatAnInterruptedRunLeftIsNeverTakenForTheUsersFilesInAList) {
    // The file manager and the main window hand the engine a list of files, a folder's
    // expanded by them: a shred's stand-in or half an output among them goes as it does when
    // the engine scans the folder itself, and is never encrypted.
    TestSupport::TempDir dir;
    const std::string root = dir / "docs";
    fs::create_directories(root);
    WriteFile(root + "/mine.txt", "mine");
    const std::string standIn = root + "/" + CSecureDelete::StandInName();
    WriteFile(standIn, "what a killed shred was overwriting");
    const std::string half = root + "/.mine.txt.0123456789abcdef.tmp";
    WriteFile(half, "half an output");
    BatchPlan plan;
    plan.operation = Operation::Encrypt;
    plan.files = {root + "/mine.txt", standIn, half};
    plan.fileRoots = {root, root, root};
    plan.password.Assign(kPassword);
    Recorder rec;
    BatchEngine engine(plan, rec);
    const BatchSummary s = engine.Run();
    EXPECT_EQ(s.done, 1u);
    ASSERT_EQ(rec.done.size(), 1u);
    EXPECT_EQ(rec.done[0].path, root + "/mine.txt");
    EXPECT_EQ(Names(root), std::set<std::string>{"mine.txt.t2p"});
    std::set<std::string> removed;
    for (const ScanNote& n : rec.notes)
        if (n.kind == ScanNote::LeftoverRemoved) removed.insert(n.path);
    EXPECT_EQ(removed, (std::set<std::string>{standIn, half}));
}

TEST(ReadersInTheFolder, NeverKeepAFileFromBeingShreddedOrEncrypted) {
    // Another program opens every new name in the folder as it appears, as Nautilus and Nemo
    // do to learn a file's type: the encrypted files, the shred's stand-ins. Each open is let
    // through; every original goes all the same.
    enum Work { ShredList, EncryptList, ShredOneLargeFile };
    for (Work work : {ShredList, EncryptList, ShredOneLargeFile}) {
        SCOPED_TRACE(int(work));
        TestSupport::TempDir dir;
        const std::string root = dir / "shown";
        fs::create_directories(root);
        const int files = work == ShredOneLargeFile ? 1 : 20;
        for (int i = 0; i < files; ++i)
            WriteFile(root + "/f" + std::to_string(i),
                      std::string(work == ShredOneLargeFile ? 3 * CSecureDelete::kPieceSize + 5 : 9000, 'x'));
        TestSupport::FolderReader reader(root);
        ASSERT_TRUE(reader.Ready());
        if (work == ShredOneLargeFile) {
            CSecureDelete shredder;
            shredder.passes = 2;
            EXPECT_TRUE(shredder.DeleteFileSecurely(root + "/f0"));
        } else {
            BatchPlan plan;
            plan.operation = work == ShredList ? Operation::Shred : Operation::Encrypt;
            plan.folders = {root};
            plan.password.Assign(kPassword);
            Recorder rec;
            BatchEngine engine(plan, rec);
            const BatchSummary s = engine.Run();
            EXPECT_EQ(s.done, size_t(files));
            for (const ItemResult& r : rec.done) EXPECT_EQ(r.outcome, Outcome::Done) << r.path << ": " << r.reason;
        }
        const std::set<std::string> names = Names(root);
        for (int i = 0; i < files; ++i) EXPECT_EQ(names.count("f" + std::to_string(i)), 0u) << "f" << i << " stayed";
        EXPECT_FALSE(AnyLeftover(root));
        EXPECT_GT(reader.Stop(), 0) << "the reader opened what it saw";
    }
}

TEST(ReadersInTheFolder, AFileHeldOpenForReadingIsShreddedAllTheSame) {
    // A reader that keeps the file open (a backup, a player) is waited for a while, then the
    // file is shredded without it letting go: reading cannot keep what it reads.
    TestSupport::TempDir dir;
    const std::string path = dir / "held.txt";
    WriteFile(path, std::string(20000, 'h'));
    TestSupport::FolderReader holder = TestSupport::FolderReader::Holding(path);
    ASSERT_TRUE(holder.Ready());
    CSecureDelete shredder;
    shredder.passes = 1;
    EXPECT_TRUE(shredder.DeleteFileSecurely(path));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(AnyLeftover(dir.path()));
    EXPECT_EQ(holder.Stop(), 1);
}

}  // namespace

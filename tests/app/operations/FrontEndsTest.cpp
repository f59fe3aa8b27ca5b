// One table of cases run against every front end of the batch engine: the command line, the
// main window (its ribbon's encryption through the scripted host) and the file manager's
// operation window (without its window). Each front end encrypts the same folder in place;
// what is on the disk afterwards, and whether the front end reported a failure, is the test.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TresoraExplorer/ShellRun.h"
#include "app/operations/ProjectProcessor.h"
#include "app/operations/ScriptedOperationHost.h"
#include "cltool/CommandOptions.h"
#include "cltool/CommandRunner.h"
#include "core/engine/EncryptedFileUtils.h"
#include "tests/support/RestoredHooks.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Tresora::Security::FileCipher;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

const char kPassword[] = "table password";

// What a case may do during a run: stop it as its front end's user would; once marks what the
// case did already.
struct InRun {
    std::function<void()> cancel;
    std::string folder;
    bool once = false;
};
using Hook = std::function<void(FileCipher::Stage, InRun&)>;

// How a front end ended its run, in its own terms.
enum class Said { AllDone, SomeFailed, Cancelled };

// One front end: encrypts folder (its files one by one, as that front end lists them) with
// the hook at every file engine's stages.
struct FrontEnd {
    const char* name;
    std::function<Said(const std::string& folder, const Hook& hook)> encrypt;
};

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

const FrontEnd kFrontEnds[] = {
    {"command line",
     [](const std::string& folder, const Hook& hook) {
         CommandOptions options;
         options.mode = "encrypt";
         options.password = kPassword;
         options.folders = {folder};
         options.log = "false";
         std::atomic<bool> stop{false};
         InRun run{[&] { stop = true; }, folder};
         CommandRunner runner(options);
         runner.stop = &stop;
         runner.stageHook = [&](FileCipher::Stage s, CFile*) { hook(s, run); };
         fflush(stdout);
         const int out = ::dup(1);
         FILE* quiet = freopen("/dev/null", "w", stdout);
         const int status = runner.Run();
         fflush(stdout);
         ::dup2(out, 1);
         ::close(out);
         (void)quiet;
         if (runner.Stopped()) return Said::Cancelled;
         return status == CommandRunner::AllDone ? Said::AllDone : Said::SomeFailed;
     }},
    {"main window",
     [](const std::string& folder, const Hook& hook) {
         Tresora::UI::ScriptedOperationHost host;
         for (const std::string& p : FilesIn(folder))
             host.items.push_back(
                 Tresora::UI::ScriptedOperationHost::MakeItem(p, fs::relative(p, folder).string(), "key"));
         for (size_t i = 0; i < host.items.size(); ++i) host.selected.push_back(i);
         host.dialogAnswer.password = kPassword;
         bool cancel = false;
         InRun run{[&] { cancel = true; }, folder};
         host.onCancelCheck = [&] { host.cancelAfter = cancel ? 1 : 0; };
         Tresora::UI::ProjectEncryptor op(host, true);
         op.stageHook = [&](FileCipher::Stage s, CFile*) { hook(s, run); };
         op.Run();
         if (host.summaries.empty()) return Said::SomeFailed;
         if (host.summaries[0].message == "Process cancelled.") return Said::Cancelled;
         return host.summaries[0].level == 0 ? Said::AllDone : Said::SomeFailed;
     }},
    {"file manager",
     [](const std::string& folder, const Hook& hook) {
         Tresora::Explorer::ShellRun shell(Tresora::Explorer::ShellEncrypt, {folder}, {});
         shell.password = kPassword;
         InRun run{[&] { shell.RequestCancel(); }, folder};
         shell.stageHook = [&](FileCipher::Stage s, CFile*) { hook(s, run); };
         shell.Start();
         switch (shell.Summary().image) {
         case Tresora::Explorer::ShellSummary::Image::Success: return Said::AllDone;
         case Tresora::Explorer::ShellSummary::Image::Cancelled: return Said::Cancelled;
         default: return Said::SomeFailed;
         }
     }},
};

class FrontEnds : public TestSupport::HooksRestored {};

TEST_F(FrontEnds, EveryCaseInEveryFrontEnd) {
    // notes.txt is the file each case is about; other.txt is worked on after it. Both are large
    // enough to be worked on one at a time, so a cancel during the first is seen before the
    // second in every front end.
    const std::string text(300000, 'n');
    const std::string saved = text + " and a save";
    const std::string editorSaved = "saved by the editor";
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> before;
        Hook hook;                // given the file engines' stages
        Said said;                // what the front end reports
        const std::string* kept;  // notes.txt stays with this text (null: it is gone)
        bool encrypted;           // the encrypted files are made (else nothing is)
    };
    const Case cases[] = {
        {"a second hard link: encrypted, the plaintext stays and the item failed",
         [](const std::string& f) { fs::create_hard_link(f + "/notes.txt", f + "/../second name"); }, nullptr,
         Said::SomeFailed, &text, true},
        {"a save the moment its encrypted file appears is kept and the item failed", nullptr,
         [](FileCipher::Stage s, InRun& run) {
             const std::string notes = run.folder + "/notes.txt";
             if (s != FileCipher::Stage::OutputInPlace || run.once || !fs::exists(notes + ".t2p")) return;
             run.once = true;
             std::ofstream(notes, std::ios::app) << " and a save";
         },
         Said::SomeFailed, &saved, true},
        {"a save by a new file renamed over it the moment its encrypted file appears is kept", nullptr,
         [](FileCipher::Stage s, InRun& run) {
             const std::string notes = run.folder + "/notes.txt";
             if (s != FileCipher::Stage::OutputInPlace || run.once || !fs::exists(notes + ".t2p")) return;
             run.once = true;
             WriteFile(notes + "~", "saved by the editor");
             fs::rename(notes + "~", notes);
         },
         Said::SomeFailed, &editorSaved, true},
        {"a cancel during the first file leaves every file as it was", nullptr,
         [](FileCipher::Stage s, InRun& run) {
             if (s == FileCipher::Stage::ContentsWritten) run.cancel();
         },
         Said::Cancelled, &text, false},
    };
    for (const FrontEnd& fe : kFrontEnds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fe.name) + ": " + c.name);
            TestSupport::TempDir dir;
            const std::string folder = dir / "docs";
            fs::create_directories(folder);
            const std::string notes = folder + "/notes.txt";
            WriteFile(notes, text);
            WriteFile(folder + "/other.txt", text);
            if (c.before) c.before(folder);
            const Said said = fe.encrypt(folder, c.hook ? c.hook : Hook([](FileCipher::Stage, InRun&) {}));
            EXPECT_EQ(int(said), int(c.said));
            EXPECT_EQ(fs::exists(notes), c.kept != nullptr);
            if (c.kept) {
                EXPECT_TRUE(ReadFile(notes) == *c.kept) << "notes.txt changed";
            }
            EXPECT_EQ(fs::exists(notes + ".t2p"), c.encrypted);
            EXPECT_EQ(fs::exists(folder + "/other.txt.t2p"), c.encrypted);
            EXPECT_EQ(fs::exists(folder + "/other.txt"), !c.encrypted);
            if (c.encrypted) {
                EXPECT_TRUE(Tresora::Security::HasTrailerTag(notes + ".t2p")) << "a whole encrypted file";
            }
        }
    }
}

}  // namespace

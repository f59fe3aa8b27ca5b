// One table of cases run against every front end of the batch engine: the command line, the
// main window (its ribbon's encryption through the scripted host) and the file manager's
// operation window (without its window). Each front end encrypts the same folder in place, or
// changes the password of its encrypted files where it can; what is on the disk afterwards, and
// whether the front end reported a failure, is the test.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TresoraExplorer/ShellRun.h"
#include "app/operations/ProjectProcessor.h"
#include "app/operations/ScriptedOperationHost.h"
#include "cltool/CommandOptions.h"
#include "cltool/CommandRunner.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileEncryptor.h"
#include "core/settings/CipherSettings.h"
#include "tests/support/RestoredHooks.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Tresora::Security::FileCipher;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

const char kPassword[] = "table password";
const char kNewPassword[] = "new table password";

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
    // Gives the ".t2p" files of folder kNewPassword in place of kPassword; empty: the front
    // end has no change of password.
    std::function<Said(const std::string& folder, const Hook& hook)> changePassword;
};

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// How the file manager's summary ended a run.
Said SaidBy(const Tresora::Explorer::ShellRun& shell) {
    switch (shell.Summary().image) {
    case Tresora::Explorer::ShellSummary::Image::Success: return Said::AllDone;
    case Tresora::Explorer::ShellSummary::Image::Cancelled: return Said::Cancelled;
    default: return Said::SomeFailed;
    }
}

// A run of the command line with its lines to standard output dropped.
int Quietly(const std::function<int()>& run) {
    fflush(stdout);
    const int out = ::dup(1);
    FILE* quiet = freopen("/dev/null", "w", stdout);
    const int status = run();
    fflush(stdout);
    ::dup2(out, 1);
    ::close(out);
    (void)quiet;
    return status;
}

// The main window's library view showing every file of folder, all selected; a Cancel is
// read once cancel is set.
void SelectAll(Tresora::UI::ScriptedOperationHost& host, const std::string& folder, const bool& cancel) {
    for (const std::string& p : FilesIn(folder))
        host.items.push_back(Tresora::UI::ScriptedOperationHost::MakeItem(p, fs::relative(p, folder).string(), "key"));
    for (size_t i = 0; i < host.items.size(); ++i) host.selected.push_back(i);
    host.onCancelCheck = [&host, &cancel] { host.cancelAfter = cancel ? 1 : 0; };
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
         const int status = Quietly([&] { return runner.Run(); });
         if (runner.Stopped()) return Said::Cancelled;
         return status == CommandRunner::AllDone ? Said::AllDone : Said::SomeFailed;
     },
     nullptr},
    {"main window",
     [](const std::string& folder, const Hook& hook) {
         Tresora::UI::ScriptedOperationHost host;
         bool cancel = false;
         SelectAll(host, folder, cancel);
         host.dialogAnswer.password = kPassword;
         InRun run{[&] { cancel = true; }, folder};
         Tresora::UI::ProjectEncryptor op(host, true);
         op.stageHook = [&](FileCipher::Stage s, CFile*) { hook(s, run); };
         op.Run();
         if (host.summaries.empty()) return Said::SomeFailed;
         if (host.summaries[0].message == "Process cancelled.") return Said::Cancelled;
         return host.summaries[0].level == 0 ? Said::AllDone : Said::SomeFailed;
     },
     [](const std::string& folder, const Hook& hook) {
         Tresora::UI::ScriptedOperationHost host;
         bool cancel = false;
         SelectAll(host, folder, cancel);
         host.oldPassword = kPassword;
         host.newPassword = kNewPassword;
         host.newHint = "new hint";
         InRun run{[&] { cancel = true; }, folder};
         Tresora::UI::ProjectChangePassword op(host, true);
         op.stageHook = [&](FileCipher::Stage s, CFile*) { hook(s, run); };
         op.Run();
         if (host.summaries.empty())
             return !host.questions.empty() &&
                            host.questions.back() == "The selected files have been updated with your new password"
                        ? Said::AllDone
                        : Said::SomeFailed;
         return host.summaries[0].message == "Process cancelled." ? Said::Cancelled : Said::SomeFailed;
     }},
    {"file manager",
     [](const std::string& folder, const Hook& hook) {
         Tresora::Explorer::ShellRun shell(Tresora::Explorer::ShellEncrypt, {folder}, {});
         shell.password = kPassword;
         InRun run{[&] { shell.RequestCancel(); }, folder};
         shell.stageHook = [&](FileCipher::Stage s, CFile*) { hook(s, run); };
         shell.Start();
         return SaidBy(shell);
     },
     [](const std::string& folder, const Hook& hook) {
         Tresora::Explorer::ShellRun shell(Tresora::Explorer::ShellChangePassword, {folder}, {});
         shell.oldPassword = kPassword;
         shell.password = kNewPassword;
         shell.hint = "new hint";
         InRun run{[&] { shell.RequestCancel(); }, folder};
         shell.stageHook = [&](FileCipher::Stage s, CFile*) { hook(s, run); };
         shell.Start();
         return SaidBy(shell);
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

// What an encrypted file opens to under password: a copy of it decrypted by the command
// line in a folder of its own; nothing when that password does not open it.
std::optional<std::string> OpensTo(const std::string& t2p, const CString& password) {
    TestSupport::TempDir into;
    fs::copy_file(t2p, into / "probe.t2p");
    CommandOptions options;
    options.mode = "decrypt";
    options.password = password;
    options.files = {into / "probe.t2p"};
    options.log = "false";
    CommandRunner runner(options);
    if (Quietly([&] { return runner.Run(); }) != CommandRunner::AllDone) return std::nullopt;
    const std::vector<std::string> out = FilesIn(into.path());
    if (out.size() != 1) return std::nullopt;
    return ReadFile(out[0]);
}

// The change of password in every front end that has one: the same folder of two encrypted
// files, and afterwards which password opens each.
TEST_F(FrontEnds, ChangeOfPasswordInEveryFrontEnd) {
    const std::string text(300000, 'n');
    enum class Under {
        New,      // opens with the new password only, to its text, with the new hint
        AsItWas,  // not touched: the same bytes as before the run
        Either,   // opens with one of the two passwords, to its text
    };
    // Each file's name given to a copy of it as the first file is opened: both are other files
    // than the ones listed, the one in hand included.
    auto swapBoth = [](FileCipher::Stage s, InRun& run) {
        if (s != FileCipher::Stage::SourceOpened || run.once) return;
        run.once = true;
        for (const char* name : {"/notes.txt.t2p", "/other.txt.t2p"}) {
            fs::copy_file(run.folder + name, run.folder + "/copy");
            fs::rename(run.folder + "/copy", run.folder + name);
        }
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> before;
        Hook hook;
        Said said;
        Under notes, other;
    };
    const Case cases[] = {
        {"every file takes the new password", nullptr, nullptr, Said::AllDone, Under::New, Under::New},
        {"a cancel during the first file leaves each file whole under one of the two passwords", nullptr,
         [](FileCipher::Stage s, InRun& run) {
             if (s == FileCipher::Stage::ContentsWritten) run.cancel();
         },
         Said::Cancelled, Under::Either, Under::Either},
        {"a file with a second name is a failed item, left as it was",
         [](const std::string& f) { fs::create_hard_link(f + "/notes.txt.t2p", f + "/../second name"); }, nullptr,
         Said::SomeFailed, Under::AsItWas, Under::New},
        {"files swapped for others during the run are failed items, left as they were", nullptr, swapBoth,
         Said::SomeFailed, Under::AsItWas, Under::AsItWas},
    };
    for (const FrontEnd& fe : kFrontEnds) {
        if (!fe.changePassword) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fe.name) + ": " + c.name);
            TestSupport::TempDir dir;
            const std::string folder = dir / "docs";
            fs::create_directories(folder);
            for (const char* name : {"/notes.txt", "/other.txt"}) {
                CString path = folder + name, hint = "old hint";
                WriteFile(path, text);
                CFile source;
                Tresora::Security::CipherSettings settings;
                settings.LoadDefaults();
                Tresora::Security::FileEncryptor encryptor(&source, false, kPassword, settings);
                ASSERT_EQ(encryptor.ProcessFile(path, hint, false, CString()), 0);
                fs::remove(folder + name);  // only the encrypted files are there
            }
            if (c.before) c.before(folder);
            std::map<std::string, std::string> before;
            for (const std::string& p : FilesIn(folder)) before[p] = ReadFile(p);

            const Said said = fe.changePassword(folder, c.hook ? c.hook : Hook([](FileCipher::Stage, InRun&) {}));
            EXPECT_EQ(int(said), int(c.said));
            for (const auto& [name, under] : {std::pair{"/notes.txt.t2p", c.notes}, {"/other.txt.t2p", c.other}}) {
                const std::string path = folder + name;
                SCOPED_TRACE(name);
                const std::optional<std::string> byNew = OpensTo(path, kNewPassword), byOld = OpensTo(path, kPassword);
                switch (under) {
                case Under::New:
                    EXPECT_TRUE(byNew == text) << "opens with the new password";
                    EXPECT_FALSE(byOld) << "no longer with the old";
                    EXPECT_EQ(Tresora::Security::ReadPasswordHint(path), "new hint");
                    break;
                case Under::AsItWas:
                    EXPECT_TRUE(ReadFile(path) == before[path]) << "left as it was";
                    break;
                case Under::Either:
                    EXPECT_TRUE(byNew == text || byOld == text) << "whole under one password";
                    break;
                }
            }
            EXPECT_EQ(FilesIn(folder).size(), before.size()) << "nothing left beside the files";
        }
    }
}

}  // namespace

// One table of cases run against every front end of the batch engine that offers the case's
// operation: the command line, the main window (its ribbon's operations through the scripted
// host) and the file manager's operation window (without its window). Each front end encrypts
// the same folder in place, or packs encrypted copies of its files into a zip or a
// self-extracting file; what is on the disk afterwards, read back by other programs where
// there is an archive, and whether the front end reported a failure, is the test. The change of
// password has its own table: each front end that offers it gives the same encrypted files a
// new password.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "TresoraExplorer/ShellRun.h"
#include "app/operations/ProjectChangePassword.h"
#include "app/operations/ProjectDecryptor.h"
#include "app/operations/ProjectEncryptor.h"
#include "app/operations/ProjectSelfExtractor.h"
#include "app/operations/ProjectZip.h"
#include "app/operations/ScriptedOperationHost.h"
#include "cltool/CommandOptions.h"
#include "cltool/CommandRunner.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/sfx/SelfExtractor.h"
#include "platform/Process.h"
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
// case did already; file is the path of the file at the stage in hand.
struct InRun {
    std::function<void()> cancel;
    std::string folder;
    bool once = false;
    std::string file = {};
};
using Hook = std::function<void(FileCipher::Stage, InRun&)>;

// The hook as a file engine calls it.
FileCipher::StageHook Staged(const Hook& hook, InRun& run) {
    return [&hook, &run](FileCipher::Stage s, CFile* file) {
        run.file = file ? std::string(file->GetFilePath()) : std::string();
        hook(s, run);
    };
}

// How a front end ended its run, in its own terms.
enum class Said { AllDone, SomeFailed, Cancelled };

// What a case asks: folder encrypted or decrypted in place, or encrypted copies of its files
// packed into output.
enum class Op { Encrypt, Decrypt, Zip, SelfExtractor };

// One front end: runs op on folder (its files one by one, as that front end lists them) with
// the hook at every file engine's stages.
struct FrontEnd {
    const char* name;
    std::vector<Op> ops;  // the operations it offers
    std::function<Said(Op op, const std::string& folder, const std::string& output, const Hook& hook)> run;
    // Gives the ".t2p" files of folder kNewPassword in place of kPassword; empty: the front
    // end has no change of password.
    std::function<Said(const std::string& folder, const Hook& hook)> changePassword;
};

// The program a self-extracting file starts with; a stand-in, as only the bundle is read.
const std::string kStub = "#!stub\n" + std::string(20, 'S');

void UseStandInStub() {
    CSelfExtractor::SetStubProvider([](int id) -> std::span<const unsigned char> {
        if (id != SfxStubResourceId) return {};
        return {reinterpret_cast<const unsigned char*>(kStub.data()), kStub.size()};
    });
}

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

// The main window's library view showing every file of folder, all selected, named as a folder
// added to the library names its files: the folder's own name, then the path below it. A Cancel
// is read once cancel is set.
void SelectAll(Tresora::UI::ScriptedOperationHost& host, const std::string& folder, const bool& cancel) {
    const fs::path parent = fs::path(folder).parent_path();
    for (const std::string& p : FilesIn(folder))
        host.items.push_back(Tresora::UI::ScriptedOperationHost::MakeItem(p, fs::relative(p, parent).string(), "key"));
    for (size_t i = 0; i < host.items.size(); ++i) host.selected.push_back(i);
    host.onCancelCheck = [&host, &cancel] { host.cancelAfter = cancel ? 1 : 0; };
}

const FrontEnd kFrontEnds[] = {
    {"command line", {Op::Encrypt, Op::Decrypt},
     [](Op op, const std::string& folder, const std::string&, const Hook& hook) {
         CommandOptions options;
         options.mode = op == Op::Decrypt ? "decrypt" : "encrypt";
         options.password.Assign(kPassword);
         options.folders = {folder};
         options.log = "false";
         std::atomic<bool> stop{false};
         InRun run{[&] { stop = true; }, folder};
         CommandRunner runner(options);
         runner.stop = &stop;
         runner.stageHook = Staged(hook, run);
         const int status = Quietly([&] { return runner.Run(); });
         if (runner.Stopped()) return Said::Cancelled;
         return status == CommandRunner::AllDone ? Said::AllDone : Said::SomeFailed;
     },
     nullptr},
    {"main window", {Op::Encrypt, Op::Decrypt, Op::Zip, Op::SelfExtractor},
     [](Op op, const std::string& folder, const std::string& output, const Hook& hook) {
         Tresora::UI::ScriptedOperationHost host;
         bool cancel = false;
         SelectAll(host, folder, cancel);
         host.dialogAnswer.password = kPassword;
         host.dialogAnswer.path = output;
         InRun run{[&] { cancel = true; }, folder};
         std::unique_ptr<Tresora::UI::ProjectProcessor> processor;
         switch (op) {
         case Op::Encrypt: processor = std::make_unique<Tresora::UI::ProjectEncryptor>(host, true); break;
         case Op::Decrypt: processor = std::make_unique<Tresora::UI::ProjectDecryptor>(host, true); break;
         case Op::Zip: processor = std::make_unique<Tresora::UI::ProjectZip>(host, true); break;
         case Op::SelfExtractor:
             UseStandInStub();
             processor = std::make_unique<Tresora::UI::ProjectSelfExtractor>(host, true);
             break;
         }
         processor->stageHook = Staged(hook, run);
         processor->Run();
         if (host.summaries.empty()) return Said::SomeFailed;
         // "Process cancelled.", "Creation of Zip archive was cancelled", ...
         if (host.summaries[0].message.find("ancelled") != CString::npos) return Said::Cancelled;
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
         op.stageHook = Staged(hook, run);
         op.Run();
         if (host.summaries.empty())
             return !host.questions.empty() &&
                            host.questions.back() == "The selected files have been updated with your new password"
                        ? Said::AllDone
                        : Said::SomeFailed;
         return host.summaries[0].message == "Process cancelled." ? Said::Cancelled : Said::SomeFailed;
     }},
    {"file manager", {Op::Encrypt, Op::Decrypt, Op::Zip, Op::SelfExtractor},
     [](Op op, const std::string& folder, const std::string& output, const Hook& hook) {
         using namespace Tresora::Explorer;
         if (op == Op::SelfExtractor) UseStandInStub();
         const int mode = op == Op::Encrypt   ? ShellEncrypt
                          : op == Op::Decrypt ? ShellDecrypt
                          : op == Op::Zip     ? ShellZip
                                              : ShellSelfExtractor;
         ShellRun shell(mode, {folder}, {});
         shell.password.Assign(kPassword);
         shell.destination = output;
         InRun run{[&] { shell.RequestCancel(); }, folder};
         shell.stageHook = Staged(hook, run);
         shell.Start();
         return SaidBy(shell);
     },
     [](const std::string& folder, const Hook& hook) {
         Tresora::Explorer::ShellRun shell(Tresora::Explorer::ShellChangePassword, {folder}, {});
         shell.oldPassword.Assign(kPassword);
         shell.password.Assign(kNewPassword);
         shell.hint = "new hint";
         InRun run{[&] { shell.RequestCancel(); }, folder};
         shell.stageHook = Staged(hook, run);
         shell.Start();
         return SaidBy(shell);
     }},
};

// The plaintexts an archive holds: its members taken out by another program (unzip, or the
// self-extracting file's bundle read by the sfx tests' own reader) into into, and decrypted
// there by the command-line tool; by path relative to into.
std::map<std::string, std::string> Unpacked(Op op, const std::string& archive, const std::string& into) {
    fs::create_directories(into);
    CString out;
    if (op == Op::Zip) {
        EXPECT_EQ(Tresora::Platform::RunProcess({"unzip", "-qq", archive, "-d", into}, out), 0) << out;
    } else {
        EXPECT_EQ(Tresora::Platform::RunProcess({"python3", std::string(TRESORA_TEST_DATA) + "/../../core/sfx/sfx_parse.py",
                                                 archive, std::to_string(kStub.size())},
                                                out, size_t(16) << 20),
                  0)
            << out;
        auto unhex = [](const std::string& hex) {
            std::string bytes;
            for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
            return bytes;
        };
        std::istringstream in(out);
        for (std::string tag, a, b, name, data; in >> tag;) {
            if (tag != "entry") {
                in >> a;
                continue;
            }
            in >> a >> b >> name >> data;
            std::string path = unhex(name);
            std::replace(path.begin(), path.end(), '\\', '/');
            fs::create_directories(fs::path(into + "/" + path).parent_path());
            WriteFile(into + "/" + path, unhex(data));
        }
    }
    EXPECT_EQ(Tresora::Platform::RunProcess(
                  {TRESORA2CL, std::string("-p") + kPassword, "-d", "-folder" + into, "-log:false"}, out),
              0)
        << out;
    std::map<std::string, std::string> files;
    for (const std::string& p : FilesIn(into)) files[fs::relative(p, into).string()] = ReadFile(p);
    return files;
}

class FrontEnds : public TestSupport::HooksRestored {};

TEST_F(FrontEnds, EveryCaseInEveryFrontEnd) {
    // notes.txt is the file each case is about; other.txt is worked on after it. Both are large
    // enough to be worked on one at a time, so a cancel during the first is seen before the
    // second in every front end.
    const std::string text(300000, 'n');
    const std::string otherText(300000, 'o');
    const std::string saved = text + " and a save";
    const std::string editorSaved = "saved by the editor";
    // The files as an archive holds them: below the folder's own name.
    const std::map<std::string, std::string> originals = {{"docs/notes.txt", text}, {"docs/other.txt", otherText}};
    struct Case {
        const char* name;
        Op op;
        std::function<void(const std::string& folder)> before;
        Hook hook;                // given the file engines' stages
        Said said;                // what the front end reports
        const std::string* kept;  // notes.txt stays with this text (null: it is gone)
        bool encrypted;           // the encrypted files are made beside them (else nothing is)
        // The case's own checks, given the folder and the archive asked for.
        std::function<void(const std::string& folder, const std::string& output)> after = nullptr;
    };
    const Hook cancelDuringTheFirst = [](FileCipher::Stage s, InRun& run) {
        if (s == FileCipher::Stage::ContentsWritten) run.cancel();
    };
    // A folder of the run swapped for a link to a folder outside it once the work has begun.
    auto swapped = [](const std::string& f) { return f + "/../sub moved"; };
    auto outside = [](const std::string& f) { return f + "/../outside"; };
    // An archive that holds every file, each decrypting to its original.
    auto wholeArchive = [&](Op op) {
        return [&, op](const std::string& folder, const std::string& output) {
            EXPECT_EQ(Unpacked(op, output, folder + "/../unpacked"), originals);
        };
    };
    const Case cases[] = {
        {"a second hard link: encrypted, the plaintext stays and the item failed", Op::Encrypt,
         [](const std::string& f) { fs::create_hard_link(f + "/notes.txt", f + "/../second name"); }, nullptr,
         Said::SomeFailed, &text, true},
        {"a save the moment its encrypted file appears is kept and the item failed", Op::Encrypt, nullptr,
         [](FileCipher::Stage s, InRun& run) {
             const std::string notes = run.folder + "/notes.txt";
             if (s != FileCipher::Stage::OutputInPlace || run.once || !fs::exists(notes + ".t2p")) return;
             run.once = true;
             std::ofstream(notes, std::ios::app) << " and a save";
         },
         Said::SomeFailed, &saved, true},
        {"a save by a new file renamed over it the moment its encrypted file appears is kept", Op::Encrypt, nullptr,
         [](FileCipher::Stage s, InRun& run) {
             const std::string notes = run.folder + "/notes.txt";
             if (s != FileCipher::Stage::OutputInPlace || run.once || !fs::exists(notes + ".t2p")) return;
             run.once = true;
             WriteFile(notes + "~", "saved by the editor");
             fs::rename(notes + "~", notes);
         },
         Said::SomeFailed, &editorSaved, true},
        {"a cancel during the first file leaves every file as it was", Op::Encrypt, nullptr, cancelDuringTheFirst,
         Said::Cancelled, &text, false},
        {"a folder swapped for a link once the work began: the work stays in the folder that was listed",
         Op::Encrypt,
         [&](const std::string& f) {
             fs::create_directories(f + "/sub");
             WriteFile(f + "/sub/x.txt", text);
             fs::create_directories(outside(f));
             WriteFile(outside(f) + "/x.txt", "outside, never to be touched");
         },
         [&](FileCipher::Stage s, InRun& run) {
             if (s != FileCipher::Stage::ContentsWritten || run.once) return;
             run.once = true;
             fs::rename(run.folder + "/sub", swapped(run.folder));
             fs::create_directory_symlink(outside(run.folder), run.folder + "/sub");
         },
         Said::AllDone, nullptr, true,
         [&](const std::string& f, const std::string&) {
             EXPECT_EQ(FilesIn(outside(f)), std::vector<std::string>{outside(f) + "/x.txt"});
             EXPECT_TRUE(fs::exists(outside(f) + "/x.txt") &&
                         ReadFile(outside(f) + "/x.txt") == "outside, never to be touched");
             EXPECT_TRUE(fs::is_symlink(f + "/sub"));
             EXPECT_EQ(FilesIn(swapped(f)), std::vector<std::string>{swapped(f) + "/x.txt.t2p"});
         }},
        {"a folder swapped for a link once a decryption began: the work stays in the folder that was listed, "
         "nothing behind the link is read",
         Op::Decrypt,
         [&](const std::string& f) {
             fs::create_directories(f + "/sub");
             WriteFile(f + "/sub/x.txt", text);
             fs::create_directories(outside(f));
             WriteFile(outside(f) + "/x.txt", "outside, never to be touched");
             for (const std::string& folder : {f, outside(f)})
                 ASSERT_EQ(int(kFrontEnds[0].run(Op::Encrypt, folder, "", Hook([](FileCipher::Stage, InRun&) {}))),
                           int(Said::AllDone));
         },
         // The folders of a batch are held from its start: one swapped as the first file is
         // written still leads to the files that were listed.
         [&](FileCipher::Stage s, InRun& run) {
             if (s != FileCipher::Stage::ContentsWritten || run.once) return;
             run.once = true;
             fs::rename(run.folder + "/sub", swapped(run.folder));
             fs::create_directory_symlink(outside(run.folder), run.folder + "/sub");
         },
         Said::AllDone, &text, false,
         [&](const std::string& f, const std::string&) {
             EXPECT_EQ(FilesIn(outside(f)), std::vector<std::string>{outside(f) + "/x.txt.t2p"});
             EXPECT_TRUE(Tresora::Security::HasTrailerTag(outside(f) + "/x.txt.t2p"));
             EXPECT_TRUE(fs::is_symlink(f + "/sub"));
             EXPECT_EQ(FilesIn(swapped(f)), std::vector<std::string>{swapped(f) + "/x.txt"});
             EXPECT_TRUE(ReadFile(swapped(f) + "/x.txt") == text) << "the listed file decrypted where it went";
         }},
        {"a zip holds every file, encrypted, and the sources stay", Op::Zip, nullptr, nullptr, Said::AllDone, &text,
         false, wholeArchive(Op::Zip)},
        {"a cancelled zip is whole, with only finished files, and the sources stay", Op::Zip, nullptr,
         cancelDuringTheFirst, Said::Cancelled, &text, false,
         [&](const std::string& folder, const std::string& output) {
             if (!fs::exists(output)) return;
             for (const auto& [name, data] : Unpacked(Op::Zip, output, folder + "/../unpacked"))
                 EXPECT_TRUE(originals.count(name) && originals.at(name) == data) << name;
         }},
        {"a self-extracting file is a program whose bundle holds every file, encrypted", Op::SelfExtractor, nullptr,
         nullptr, Said::AllDone, &text, false,
         [&](const std::string& folder, const std::string& output) {
             struct stat st;
             ASSERT_EQ(::stat(output.c_str(), &st), 0);
             EXPECT_TRUE(st.st_mode & S_IXUSR) << "executable";
             EXPECT_EQ(Unpacked(Op::SelfExtractor, output, folder + "/../unpacked"), originals);
         }},
    };
    for (const FrontEnd& fe : kFrontEnds) {
        for (const Case& c : cases) {
            if (std::find(fe.ops.begin(), fe.ops.end(), c.op) == fe.ops.end()) continue;
            SCOPED_TRACE(std::string(fe.name) + ": " + c.name);
            TestSupport::TempDir dir;
            const std::string folder = dir / "docs";
            fs::create_directories(folder);
            fs::create_directories(dir / "out");
            const std::string output = dir / (c.op == Op::Zip ? "out/packed.zip" : "out/packed.run");
            const std::string notes = folder + "/notes.txt";
            WriteFile(notes, text);
            WriteFile(folder + "/other.txt", otherText);
            if (c.before) c.before(folder);
            const Said said =
                fe.run(c.op, folder, output, c.hook ? c.hook : Hook([](FileCipher::Stage, InRun&) {}));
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
            } else {
                EXPECT_TRUE(ReadFile(folder + "/other.txt") == otherText) << "other.txt changed";
            }
            if (c.op != Op::Encrypt) {
                const std::vector<std::string> made = FilesIn(dir / "out");
                EXPECT_TRUE(made.empty() || made == std::vector<std::string>{output}) << "nothing but the archive";
            }
            if (c.after) c.after(folder, output);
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
    options.password.Assign(password);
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

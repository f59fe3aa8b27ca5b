/*
 * Turns parsed options into one run of the batch engine and tells its course on the terminal and
 * in the log. Run validates the options, has the engine scan, then processes the files in the
 * chosen mode. The engine reports back through Reporter, which updates m_done, m_failed and
 * m_folderProblem; the summary and the exit status are worked out from these. They are not reset,
 * so a runner serves one run.
 */
#include "cltool/CommandRunner.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "cltool/CommandLog.h"
#include "core/batch/BatchObserver.h"
#include "core/shred/CSecureDelete.h"
#include "core/util/ElapsedTime.h"
#include "core/util/FormatText.h"
#include "core/util/TresoraResult.h"

using Tresora::Batch::ItemResult;
using Tresora::Batch::Outcome;
using Tresora::Batch::ScanNote;
using Tresora::Utils::CTresoraResult;

namespace {

constexpr size_t kMaxHintBytes = 511;

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx). The two bytes C3 A9 count as
// one: C3 & C0 is C0, A9 & C0 is 80.
size_t Utf8Length(const CString& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

const char* StarLine() {
    return "*************************************************************************";
}

}  // namespace

// The options are kept by reference and must outlive the runner. Logging is on unless the value is
// exactly "false"; with it off no line is written here, so the log file is not even opened.
CommandRunner::CommandRunner(CommandOptions& options)
    : m_options(options),
      m_logging(options.log != "false"),
      m_log(&CommandLog::GetInstance()) {
    if (!m_logging) return;
    const CString stars(42, '*');
    m_log->WriteLine(stars);
    m_log->WriteLine("*             Tresora 2 - CLP            *");
    m_log->WriteLine(stars);
    m_log->WriteLine(" ");
    m_log->WriteLine("Start Time : " + CommandLog::FormatTimestamp());
    m_log->WriteLine(" ");
    m_log->WriteLine(" ");
}

// This ends the log of the whole process, not just this runner's use of it, so another runner must
// not still be holding its pointer.
CommandRunner::~CommandRunner() { CommandLog::DestroyInstance(); }

void CommandRunner::Print(const CString& text) {
    // Clears the live progress line first, or the text would be mixed with it on the terminal.
    m_live.Clear();
    fwrite(text.data(), 1, text.size(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void CommandRunner::Log(const CString& text) {
    if (m_logging) m_log->WriteLine(text);
}

// Only the reason goes through the format, which needs one %s; the path is joined on afterwards,
// so a percent sign in a file name stays as it is.
void CommandRunner::Fail(const CString& path, const char* format, const CString& reason) {
    CString line = FormatText(format, reason.c_str());
    // The log names the file on the line before; standard error may be read alone.
    Fail(path + ": " + line, line);
}

void CommandRunner::Fail(const CString& printed, const CString& logged) {
    // Counts towards both the summary and the exit status, so call this once per failed file.
    ++m_failed;
    m_live.Clear();
    fprintf(stderr, "%s\n", printed.c_str());
    Log(logged);
    Log(" ");
}

int CommandRunner::Run() {
    Print("");
    Print("");
    Print(StarLine());
    Print("*                    Tresora 2 Command Line ver 1.0                     *");
    Print("*" + CString(71, ' ') + "*");
    Print(StarLine());
    // Refused options end the run before the engine exists, so no folder has been scanned and no
    // file changed.
    if (!Validate()) return UsageError;

    const auto start = ElapsedClock::now();
    CollectFiles();
    // An empty list is a warning only: the engine still runs, the summary shows zeros, and the
    // status stays AllDone unless a folder could not be read.
    if (Engine().Files().empty()) {
        Print("No files to process");
        Log("Warning : No files to process");
    }
    if (m_options.mode == "encrypt") EncryptFiles();
    else if (m_options.mode == "decrypt") DecryptFiles();
    else if (m_options.mode == "shred") ShredFiles();

    if (m_logging) {
        CString time = "Time: " + FormatElapsedTime(start);
        Print(time);
        Log(time);
        CString path = m_log->GetPath();
        // The path is shown only if no log line has failed, so the user is not sent to an
        // incomplete log.
        if (m_log->IsWritable()) Print("Log file: " + path);
    }
    // A stop does not change this value by itself; it is recorded in m_stopped.
    return (m_failed > 0 || m_folderProblem) ? SomeFailed : AllDone;
}

bool CommandRunner::Validate() {
    bool ok = true;
    // Records a refusal and lets the checks go on, so the user sees all the problems in one run.
    auto refuse = [&](const CString& printed, const CString& logged) {
        Print(printed);
        Log(logged);
        ok = false;
    };
    const CString& mode = m_options.mode;
    if (mode != "encrypt" && mode != "decrypt" && mode != "shred")
        refuse("Error : You must specify a mode. i.e. -e encrypt, -d decrypt or -s shred",
               "Error :You must specify a type. i.e.  -e encrypt, -d decrypt or -s shred");
    // A missing mode also gets here, so a run with neither mode nor password prints both messages.
    if (mode != "shred") {
        // The password is measured in characters but the hint in bytes: six Cyrillic letters pass
        // here although they take 12 bytes.
        size_t length = Utf8Length(m_options.password.Str());
        if (length == 0)
            refuse("You must specify a password.", "Error : You must specify a password.");
        else if (length < 6)
            refuse("Password must be at least 6 characters.",
                   "Error : Password must be at least 6 characters.");
    }
    // The encrypted file's trailer has room for 511 bytes of hint.
    if (m_options.hint.size() > kMaxHintBytes)
        refuse("The hint is too long: it may have at most 511 bytes.",
               "Error : The hint is too long: it may have at most 511 bytes.");
    if (!ok) {
        Print("Process failed!");
        Log("Error : Process failed!");
    }
    return ok;
}

void CommandRunner::Announce(const char* printed, const char* logged, const CString& path) {
    Print(printed + path);
    Log(FormatText(logged, path.c_str()));
}

// The format needs two %d, first the files done, then the failures: 3 and 1 give "3 files
// encrypted, 1 Failed".
void CommandRunner::Summarise(const char* format, int done, bool spacer) {
    CString summary = FormatText(format, done, m_failed);
    Print("");
    Print("");
    Print(summary);
    if (spacer) Log(" ");
    Log(summary);
}

// What the engine tells, in the command line's words: the scan's notes and one line (and
// for a failure its reason) for each file.
class CommandRunner::Reporter : public Tresora::Batch::BatchObserver {
public:
    explicit Reporter(CommandRunner& runner) : m_runner(runner) {}

    // Only unreadable folders and lack of memory set m_folderProblem, which makes the exit status
    // SomeFailed even when no file failed. The other notes are warnings.
    void Noted(const ScanNote& note) override {
        CString text;
        const char* level = "Warning : ";
        switch (note.kind) {
            case ScanNote::LeftoverRemoved:
                text = "Removed: " + note.path + " (left by an interrupted run)";
                break;
            case ScanNote::SymbolicLink:
                text = FormatText("Skipped: %s (%s)", note.path.c_str(), "symbolic link");
                break;
            case ScanNote::NotRegularFile:
                text = FormatText("Skipped: %s (%s)", note.path.c_str(), "not a regular file");
                break;
            case ScanNote::OwnFile:
                text = FormatText("Skipped: %s (%s)", note.path.c_str(), "a file of Tresora itself");
                break;
            case ScanNote::Unreadable:
                m_runner.m_folderProblem = true;
                level = "Error : ";
                text = FormatText("Cannot read folder: %s (%s)", note.path.c_str(), strerror(note.error));
                break;
            case ScanNote::OutOfMemory:
                m_runner.m_folderProblem = true;
                level = "Error : ";
                text = FormatText("Cannot read folder: %s (%s)", note.path.c_str(), "out of memory");
                break;
        }
        m_runner.Print(text);
        m_runner.Log(level + text);
    }

    void Started(size_t files) override { m_total = files; }

    // The live line: files and bytes done, and the file in hand.
    void ItemStarted(size_t, const CString& path, int64_t bytes) override {
        if (!m_runner.m_live.Enabled()) return;
        const CString& mode = m_runner.m_options.mode;
        const char* verb = mode == "encrypt" ? "Encrypting: " : mode == "decrypt" ? "Decrypting: " : "Shredding: ";
        // Shown before the counters move, so the first of 3 files reads "[0/3] 0 B"; if it had
        // 2048 bytes, the second reads "[1/3] 2.0 KiB".
        m_runner.m_live.Show(FormatText("[%zu/%zu] %s  ", m_taken, m_total, BytesText(m_bytes).c_str()) + verb, path);
        ++m_taken;
        // A negative size counts as 0; cast to unsigned it would become a huge total.
        m_bytes += uint64_t(std::max<int64_t>(bytes, 0));
    }

    void ItemDone(const ItemResult& item) override {
        m_runner.m_live.Clear();
        if (item.outcome == Outcome::Cancelled) return;  // as it was: nothing to tell
        const CString& mode = m_runner.m_options.mode;
        if (mode == "encrypt") {
            m_runner.Announce("Encrypting: ", "Encrypting file: %s", item.path);
            if (item.outcome == Outcome::Failed) {
                m_runner.Fail(item.path, "Encryption failed : %s", CTresoraResult::getStringResult(item.code));
            } else if (item.outcome == Outcome::SourceKept) {
                // The file is encrypted: the user must not take it for a failed encryption
                // and make a second encrypted copy by running the tool again.
                CSecureDelete::ReportError(item.reason, item.path);
                // Counted as a failure so that the exit status tells of the original left behind.
                // The terminal gets the output path and the reason, the log only the general
                // result text.
                m_runner.Fail("Encrypted to " + item.output +
                                  ", but the original could not be shredded: " + item.reason,
                              "Encryption failed : " + CString(CTresoraResult::getStringResult(-23)));
            } else {
                ++m_runner.m_done;
            }
        } else if (mode == "decrypt") {
            m_runner.Announce("Decrypting: ", "Decrypting file: %s", item.path);
            if (Tresora::Batch::IsDone(item.outcome)) ++m_runner.m_done;
            else m_runner.Fail(item.path, "Decryption failed : %s", CTresoraResult::getStringResult(item.code));
        } else {
            m_runner.Announce("Shredding: ", "Shredding file: %s", item.path);
            // The system error code wins over the reason text when both are set, so one report at
            // most is made for the file.
            if (item.error != 0) CSecureDelete::ReportError(item.error, item.path);
            else if (!item.reason.empty()) CSecureDelete::ReportError(item.reason, item.path);
            if (Tresora::Batch::IsDone(item.outcome)) ++m_runner.m_done;
            else m_runner.Fail(item.path, "Shredding failed : %s", CTresoraResult::getStringResult(-23));
        }
    }

private:
    static CString BytesText(uint64_t bytes) {
        const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
        double value = double(bytes);
        size_t unit = 0;
        // Stops at the last unit, so larger values stay in TiB. 1023 gives "1023 B" and 1536 gives
        // "1.5 KiB".
        while (value >= 1024 && unit + 1 < std::size(units)) {
            value /= 1024;
            ++unit;
        }
        return unit == 0 ? FormatText("%llu B", static_cast<unsigned long long>(bytes))
                         : FormatText("%.1f %s", value, units[unit]);
    }

    CommandRunner& m_runner;
    size_t m_total = 0;
    size_t m_taken = 0;    // files taken in hand before the one shown
    uint64_t m_bytes = 0;  // their bytes
};

Tresora::Batch::BatchEngine& CommandRunner::Engine() {
    if (!m_engine) {
        using Tresora::Batch::Operation;
        const CString& mode = m_options.mode;
        // Any mode but the first two becomes Shred, an empty one included. Engine must therefore
        // not be called before Validate has accepted the mode, an order that Run keeps.
        m_plan.operation = mode == "encrypt"   ? Operation::Encrypt
                           : mode == "decrypt" ? Operation::Decrypt
                                               : Operation::Shred;
        m_plan.folders = m_options.folders;
        m_plan.files = m_options.files;
        m_plan.password = m_options.password.Clone();
        m_plan.hint = m_options.hint;
        // The "-r" value is kept but changes nothing: the engine handles read-only files itself.
        m_plan.obfuscateNames = m_options.obfuscate == "true";
        // The reporter has to exist before the engine, whose constructor takes it.
        m_reporter = std::make_unique<Reporter>(*this);
        m_engine = std::make_unique<Tresora::Batch::BatchEngine>(m_plan, *m_reporter);
    }
    return *m_engine;
}

void CommandRunner::CollectFiles() { Engine().Scan(); }

void CommandRunner::RunEngine(const char* summaryFormat, bool spacer) {
    m_plan.stageHook = stageHook;
    Tresora::Batch::BatchEngine& engine = Engine();
    const Tresora::Batch::BatchSummary summary =
        stop ? engine.Run(Tresora::Batch::StopRequest(*stop)) : engine.Run();
    m_stopped = summary.stopped;
    Summarise(summaryFormat, m_done, spacer);
    // A stop that left no file undone needs no extra line.
    if (summary.stopped && summary.cancelled > 0) {
        // The files the stop left alone, as they were: a second run finishes them.
        const CString& mode = m_options.mode;
        const char* verb = mode == "encrypt" ? "encrypted" : mode == "decrypt" ? "decrypted" : "shredded";
        const CString line = FormatText("Stopped: %zu files were not %s and are as they were.", summary.cancelled, verb);
        Print(line);
        Log(line);
    }
}

void CommandRunner::EncryptFiles() { RunEngine("%d files encrypted, %d Failed", false); }

void CommandRunner::DecryptFiles() { RunEngine("%d files decrypted, %d Failed", true); }

void CommandRunner::ShredFiles() { RunEngine("%d files shredded, %d Failed", true); }

#pragma once
// One run of Tresora2CL: validates the parsed switches, expands folders into files, encrypts,
// decrypts or shreds every file, and tells the story on standard output and in the log.
#include <atomic>
#include <memory>
#include <vector>

#include "cltool/CommandOptions.h"
#include "cltool/LiveLine.h"
#include "core/batch/BatchEngine.h"
#include "core/batch/BatchPlan.h"
#include "core/engine/FileCipher.h"
#include "platform/CString.h"

class CommandLog;

class CommandRunner {
public:
    // Exit statuses of the program.
    enum Status { AllDone = 0, SomeFailed = 1, UsageError = 2 };

    // Writes the log banner when logging is on.
    explicit CommandRunner(CommandOptions& options);
    ~CommandRunner();
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    // The whole run; returns the program's exit status.
    int Run();
    bool Validate();
    void CollectFiles();
    void EncryptFiles();
    void DecryptFiles();
    void ShredFiles();

    // Handed to every engine the runner makes (for tests of what happens around a file).
    Tresora::Security::FileCipher::StageHook stageHook;
    // Read before each file: once set, the batch in flight is undone and the run ends with
    // the results so far.
    const std::atomic<bool>* stop = nullptr;
    // Whether the last run ended on the stop flag.
    bool Stopped() const { return m_stopped; }

private:
    class Reporter;
    // Makes the plan and the engine (once).
    Tresora::Batch::BatchEngine& Engine();
    // Runs the engine for the mode; the per-file lines come through the Reporter.
    void RunEngine(const char* summaryFormat, bool spacer);

    void Print(const CString& text);
    void Log(const CString& text);
    // A file the run failed on: its reason on standard error after the file's path and, with
    // logging on, in the log.
    void Fail(const CString& path, const char* format, const CString& reason);
    // The same with different texts on standard error and in the log.
    void Fail(const CString& printed, const CString& logged);
    // The line that starts one file, on standard output and in the log.
    void Announce(const char* printed, const char* logged, const CString& path);
    // Two empty lines and the counts; in the log after a spacer line when asked.
    void Summarise(const char* format, int done, bool spacer);

    CommandOptions& m_options;
    Tresora::Batch::BatchPlan m_plan;
    std::unique_ptr<Reporter> m_reporter;
    std::unique_ptr<Tresora::Batch::BatchEngine> m_engine;
    LiveLine m_live{stderr};
    bool m_logging;
    CommandLog* m_log;
    int m_failed = 0;
    int m_done = 0;
    bool m_folderProblem = false;
    bool m_stopped = false;
};

#include "cltool/CommandRunner.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <unordered_set>

#include "core/library/CSADirRead.h"
#include "core/shred/CSecureDelete.h"
#include "core/settings/CipherSettings.h"
#include "cltool/CommandLog.h"
#include "core/util/ElapsedTime.h"
#include "platform/File.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/EngineFileOps.h"
#include "core/engine/FileEncryptor.h"
#include "core/engine/StagedOutputFile.h"
#include "platform/Prompt.h"
#include "platform/XdgFolders.h"
#include "core/shred/ShredUtils.h"
#include "core/util/TresoraResult.h"

using Tresora::Security::EngineFileOps::FileNameOf;
using Tresora::Security::EngineFileOps::FolderOf;
using Tresora::Utils::CTresoraResult;

namespace {

constexpr size_t kMaxHintBytes = 511;

CString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
CString Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    CString out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

size_t Utf8Length(const CString& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Links, FIFOs, sockets and devices are never handed to the engine: whatever they lead to is
// not the file that was named.
bool IsSystemFile(const CString& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// The result code for a file-layer exception that escaped the engine.
int ResultFromException(const CFileException& e, int fallback) {
    switch (e.m_cause) {
        case CFileException::accessDenied: return -17;
        case CFileException::diskFull: return -19;
        case CFileException::sharingViolation: return -20;
        default: return fallback;
    }
}

// While it lives, every shredder message goes on where it went before (standard error by
// default, on its own lines) and the reason of the last one is kept for the file's summary line.
class ShredReasons {
public:
    // shown turns the paths the work went through into the ones the user named.
    explicit ShredReasons(std::function<CString(const CString&)> shown) {
        m_previous = CSecureDelete::SetErrorSink([this, shown](const CString& original) {
            const CString message = shown(original);
            if (m_previous) {
                m_previous(message);
            } else {
                fputs(message.c_str(), stderr);
                fflush(stderr);
            }
            // "An error occured while processing file: <path>\n<reason>\n"
            size_t start = message.find('\n');
            CString reason = start == CString::npos ? message : message.substr(start + 1);
            while (!reason.empty() && reason.back() == '\n') reason.pop_back();
            m_last = reason;
        });
    }
    ~ShredReasons() { CSecureDelete::SetErrorSink(std::move(m_previous)); }
    ShredReasons(const ShredReasons&) = delete;
    ShredReasons& operator=(const ShredReasons&) = delete;

    void Clear() { m_last.clear(); }
    const CString& Last() const { return m_last; }

private:
    CSecureDelete::ErrorSink m_previous;
    CString m_last;
};

// The prompt in force, shown paths the user knows instead of the ones the work went through.
class ShownPrompt : public Tresora::Platform::Prompt {
public:
    ShownPrompt(std::shared_ptr<Prompt> inner, std::function<CString(const CString&)> shown)
        : m_inner(std::move(inner)), m_shown(std::move(shown)) {}
    Tresora::Platform::PromptAnswer Show(const Tresora::Platform::PromptRequest& request) override {
        Tresora::Platform::PromptRequest mine = request;
        mine.text = m_shown(request.text);
        return m_inner->Show(mine);
    }

private:
    std::shared_ptr<Prompt> m_inner;
    std::function<CString(const CString&)> m_shown;
};

// Installs a ShownPrompt over the prompt in force for the life of a scope.
class ShownPromptScope {
public:
    explicit ShownPromptScope(std::function<CString(const CString&)> shown) {
        m_previous = Tresora::Platform::SetPrompt(nullptr);
        Tresora::Platform::SetPrompt(std::make_shared<ShownPrompt>(m_previous, std::move(shown)));
    }
    ~ShownPromptScope() { Tresora::Platform::SetPrompt(m_previous); }
    ShownPromptScope(const ShownPromptScope&) = delete;
    ShownPromptScope& operator=(const ShownPromptScope&) = delete;

private:
    std::shared_ptr<Tresora::Platform::Prompt> m_previous;
};

// The result of a folder that could not be reached again without a link on the way.
int ResultFromFolderError(int err) {
    switch (err) {
        case ELOOP:
        case ENOTDIR: return -7;
        case EACCES: return -17;
        default: return -10;
    }
}

// The real path of a folder, or empty.
CString RealFolder(const CString& folder) {
    char buf[PATH_MAX];
    return ::realpath(folder.c_str(), buf) ? CString(buf) : CString();
}

const char* StarLine() {
    return "*************************************************************************";
}

}  // namespace

CommandRunner::CommandRunner(CommandOptions& options)
    : m_options(options),
      m_shredder(std::make_unique<CSecureDelete>()),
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

CommandRunner::~CommandRunner() { CommandLog::DestroyInstance(); }

void CommandRunner::Print(const CString& text) {
    fwrite(text.data(), 1, text.size(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void CommandRunner::Log(const CString& text) {
    if (m_logging) m_log->WriteLine(text);
}

void CommandRunner::Fail(const char* format, const CString& reason) {
    CString line = Format(format, reason.c_str());
    Fail(line, line);
}

void CommandRunner::Fail(const CString& printed, const CString& logged) {
    ++m_failed;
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
    if (!Validate()) return UsageError;

    const auto start = ElapsedClock::now();
    CollectFiles();
    if (m_files.empty()) {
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
        if (m_log->IsWritable()) Print("Log file: " + path);
    }
    return (m_failed > 0 || m_folderProblem) ? SomeFailed : AllDone;
}

bool CommandRunner::Validate() {
    bool ok = true;
    auto refuse = [&](const CString& printed, const CString& logged) {
        Print(printed);
        Log(logged);
        ok = false;
    };
    const CString& mode = m_options.mode;
    if (mode != "encrypt" && mode != "decrypt" && mode != "shred")
        refuse("Error : You must specify a mode. i.e. -e encrypt, -d decrypt or -s shred",
               "Error :You must specify a type. i.e.  -e encrypt, -d decrypt or -s shred");
    if (mode != "shred") {
        size_t length = Utf8Length(m_options.password);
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

void CommandRunner::CollectFiles() {
    std::unordered_set<CString> seen;
    auto add = [&](const CString& path, Origin origin) {
        // Overlapping folders or a file named twice: every file is handled once.
        if (!seen.insert(path).second) return;
        m_files.push_back(path);
        m_origins.push_back(std::move(origin));
    };
    CSADirRead reader;
    for (const CString& folder : m_options.folders) {
        reader.GetDirs(folder.c_str(), true);
        reader.ClearFiles();
        bool complete = reader.GetFiles("*.*", true, false);
        reader.buildWorkDirectorys(folder);
        const CString root = CSADirRead::TrimTrailingSeparators(folder);
        const CString prefix = root == "/" ? root : root + "/";
        for (const auto& entry : reader.Files()) {
            const CString dir = FolderOf(entry.path);
            if (!KeepScanned(entry.path, dir)) continue;
            Origin origin;
            if (entry.path.compare(0, prefix.size(), prefix) == 0) {
                origin.root = root;
                origin.folder = dir.size() > prefix.size() ? dir.substr(prefix.size()) : CString();
                origin.scanned = true;
            }
            add(entry.path, std::move(origin));
        }
        for (const auto& s : reader.Skipped()) {
            if (s.reason == CSADirRead::CSkippedEntry::Unreadable) {
                m_folderProblem = true;
                CString text = Format("Cannot read folder: %s (%s)", s.path.c_str(), strerror(s.error));
                Print(text);
                Log("Error : " + text);
            } else {
                const char* why = s.reason == CSADirRead::CSkippedEntry::SymbolicLink
                                      ? "symbolic link"
                                      : "not a regular file";
                CString text = Format("Skipped: %s (%s)", s.path.c_str(), why);
                Print(text);
                Log("Warning : " + text);
            }
        }
        if (!complete) {
            m_folderProblem = true;
            CString text = Format("Cannot read folder: %s (%s)", folder.c_str(), "out of memory");
            Print(text);
            Log("Error : " + text);
        }
        reader.ClearFiles();
        reader.ClearDirs();
        reader.ClearSkipped();
    }
    // Every named file counts, however short its name ("a.c" is a real path).
    for (const CString& file : m_options.files)
        if (!file.empty()) add(file, Origin());
}

bool CommandRunner::KeepScanned(const CString& path, const CString& folder) {
    using Tresora::Security::StagedOutputFile;
    if (StagedOutputFile::IsStagedName(FileNameOf(path))) {
        // Half an output of a run that was killed: never the user's file.
        if (StagedOutputFile::RemoveLeftover(path)) {
            CString text = "Removed: " + path + " (left by an interrupted run)";
            Print(text);
            Log("Warning : " + text);
        }
        return false;
    }
    if (m_ownFolders.empty()) {
        // The suite's settings, state (log, shred sessions) and runtime folders.
        const char* tmp = getenv("TMPDIR");
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        std::vector<CString> own = {
            Tresora::Platform::XdgConfigHome() + "/tresora2pro",
            Tresora::Platform::XdgStateHome() + "/tresora2pro",
            CString(tmp && *tmp ? tmp : "/tmp") + "/Tresora2Pro-" + std::to_string(::getuid()),
        };
        if (runtime && *runtime) own.push_back(CString(runtime) + "/Tresora2Pro");
        for (const CString& f : own) {
            CString real = RealFolder(f);
            if (!real.empty()) m_ownFolders.push_back(real);
        }
        // Never empty again: looked for once.
        m_ownFolders.push_back(CString());
    }
    const CString real = RealFolder(folder);
    for (const CString& own : m_ownFolders) {
        if (own.empty() || real.empty()) continue;
        if (real == own || real.compare(0, own.size() + 1, own + "/") == 0) {
            CString text = Format("Skipped: %s (%s)", path.c_str(), "a file of Tresora itself");
            Print(text);
            Log("Warning : " + text);
            return false;
        }
    }
    return true;
}

bool CommandRunner::WorkPath(size_t i, CString& work) {
    const CString& path = m_files[i];
    const Origin& origin = m_origins[i];
    m_folderShown.clear();
    if (!origin.scanned || !Tresora::Security::VerifiedFolder::Usable()) {
        work = path;
        return true;
    }
    const CString key = origin.root + CString(1, '\0') + origin.folder;
    if (key != m_folderKey || !m_folder.IsOpen()) {
        m_folderKey.clear();
        if (!m_folder.Open(origin.root, origin.folder)) return false;
        m_folderKey = key;
    }
    const CString folder = FolderOf(path);
    m_folderShown = folder == "/" ? folder : folder + "/";
    work = m_folder.Entry(FileNameOf(path));
    return true;
}

CString CommandRunner::Shown(const CString& text) const {
    if (m_folderShown.empty() || !m_folder.IsOpen()) return text;
    const CString prefix = m_folder.Prefix();
    CString out;
    size_t start = 0;
    for (size_t at; (at = text.find(prefix, start)) != CString::npos; start = at + prefix.size())
        out += text.substr(start, at - start) + m_folderShown;
    return out + text.substr(start);
}

namespace {

// One file through an engine: a link or special file never reaches it, and whatever the engine
// throws becomes the failure code of that file.
template <class Step>
int ProcessOne(const CString& path, int fallback, Step step) {
    if (IsSystemFile(path)) return -7;
    try {
        CString working = path;  // the engine changes its argument
        return step(working);
    } catch (const CFileException& e) {
        return ResultFromException(e, fallback);
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

void CommandRunner::Announce(const char* printed, const char* logged, const CString& path) {
    Print(printed + path);
    Log(Format(logged, path.c_str()));
}

void CommandRunner::Summarise(const char* format, int done, bool spacer) {
    CString summary = Format(format, done, m_failed);
    Print("");
    Print("");
    Print(summary);
    if (spacer) Log(" ");
    Log(summary);
}

void CommandRunner::EncryptFiles() {
    // The "-r" value is kept but changes nothing: the engine handles read-only files itself.
    const bool hideNames = m_options.obfuscate == "true";
    Tresora::Security::CipherSettings settings;
    settings.LoadDefaults();
    CFile source;
    int done = 0;
    {
        Tresora::Security::FileEncryptor encryptor(&source, hideNames, m_options.password, settings);
        encryptor.stageHook = stageHook;
        auto shown = [this](const CString& text) { return Shown(text); };
        ShredReasons shredReasons(shown);
        ShownPromptScope prompts(shown);
        for (size_t i = 0; i < m_files.size(); ++i) {
            const CString& path = m_files[i];
            Announce("Encrypting: ", "Encrypting file: %s", path);
            CString work;
            CString encrypted;
            int result = !WorkPath(i, work) ? ResultFromFolderError(errno)
                                            : ProcessOne(work, -15, [&](CString& working) {
                CString hint = m_options.hint;
                int r = encryptor.ProcessFile(working, hint, false, CString());
                encrypted = working;
                return r;
            });
            if (result != 0 && result != -6 && result != -14) {
                Fail("Encryption failed : %s", CTresoraResult::getStringResult(result));
                continue;
            }
            // The plaintext goes only once its encrypted file is safely written.
            // Only the file that was encrypted goes: not one written or saved over since.
            shredReasons.Clear();
            const auto expected = CSecureDelete::Expected::Of(encryptor.OpenedSourceStatus());
            if (!Tresora::ShredUtils::ShredFile(m_shredder.get(), work, &expected)) {
                // The file is encrypted: the user must not take it for a failed encryption
                // and make a second encrypted copy by running the tool again.
                CString reason = shredReasons.Last().empty() ? CString(CTresoraResult::getStringResult(-23))
                                                              : shredReasons.Last();
                Fail("Encrypted to " + Shown(encrypted) + ", but the original could not be shredded: " + reason,
                     "Encryption failed : " + CString(CTresoraResult::getStringResult(-23)));
                continue;
            }
            ++done;
        }
    }
    Summarise("%d files encrypted, %d Failed", done, false);
}

void CommandRunner::DecryptFiles() {
    const bool hideNames = m_options.obfuscate == "true";
    CFile source;
    int done = 0;
    {
        Tresora::Security::FileDecryptor decryptor(&source, hideNames, m_options.password);
        decryptor.stageHook = stageHook;
        ShownPromptScope prompts([this](const CString& text) { return Shown(text); });
        for (size_t i = 0; i < m_files.size(); ++i) {
            const CString& path = m_files[i];
            Announce("Decrypting: ", "Decrypting file: %s", path);
            CString work;
            int result = !WorkPath(i, work) ? ResultFromFolderError(errno)
                                            : ProcessOne(work, -16, [&](CString& working) {
                CString hint;
                return decryptor.ProcessFile(working, hint, false, CString());
            });
            // -14: saved under a numbered name because the original name was taken; the
            // encrypted file is gone by then, so the file is done.
            if (result == 0 || result == -6 || result == -14) ++done;
            else Fail("Decryption failed : %s", CTresoraResult::getStringResult(result));
        }
    }
    Summarise("%d files decrypted, %d Failed", done, true);
}

void CommandRunner::ShredFiles() {
    int done = 0;
    ShredReasons shredReasons([this](const CString& text) { return Shown(text); });
    for (size_t i = 0; i < m_files.size(); ++i) {
        const CString& path = m_files[i];
        Announce("Shredding: ", "Shredding file: %s", path);
        bool gone = false;
        CString work;
        if (!WorkPath(i, work)) {
            CSecureDelete::ReportError(errno, path);
        } else {
            try {
                // Refuses links, folders and special files, leaving them as they are.
                gone = m_shredder->DeleteFileSecurely(work);
            } catch (const std::exception& e) {
                CSecureDelete::ReportError(e.what(), path);
            }
        }
        if (gone) ++done;
        else Fail("Shredding failed : %s", CTresoraResult::getStringResult(-23));
    }
    Summarise("%d files shredded, %d Failed", done, true);
}

#include "cltool/CommandRunner.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "core/library/CSADirRead.h"
#include "core/shred/CSecureDelete.h"
#include "core/settings/CipherSettings.h"
#include "cltool/CommandLog.h"
#include "core/util/ElapsedTime.h"
#include "platform/File.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/DurableBatch.h"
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

// Threads that encrypt the files of a batch side by side: a small file's time goes to the
// file system's calls, which run in parallel, far more than to the cipher.
size_t StagingThreads() {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
}
// Files up to this size are encrypted side by side; larger ones one at a time.
constexpr int64_t kSideBySideBytes = 262144;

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

// The prompt in force, shown paths the user knows instead of the ones the work went through.
// Engines on several threads ask one question at a time.
class ShownPrompt : public Tresora::Platform::Prompt {
public:
    ShownPrompt(std::shared_ptr<Prompt> inner, std::function<CString(const CString&)> shown)
        : m_inner(std::move(inner)), m_shown(std::move(shown)) {}
    Tresora::Platform::PromptAnswer Show(const Tresora::Platform::PromptRequest& request) override {
        Tresora::Platform::PromptRequest mine = request;
        mine.text = m_shown(request.text);
        std::lock_guard<std::mutex> one(m_asking);
        return m_inner->Show(mine);
    }

private:
    std::mutex m_asking;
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

// The result of an output that could not take its place, as the engine gives it.
int ResultFromPlacementError(int err) {
    switch (err) {
        case EEXIST:
        case ENAMETOOLONG: return -11;
        case EACCES:
        case EPERM: return -17;
        case ENOSPC:
        case EDQUOT: return -19;
        default: return -15;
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
    // The files of one folder come together: its real path is looked up once.
    if (folder != m_lastFolder) {
        m_lastFolder = folder;
        m_lastFolderReal = RealFolder(folder);
    }
    const CString& real = m_lastFolderReal;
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
    if (!origin.scanned || !Tresora::Security::VerifiedFolder::Usable()) {
        work = path;
        return true;
    }
    const CString key = origin.root + CString(1, '\0') + origin.folder;
    auto it = m_openFolders.find(key);
    if (it == m_openFolders.end()) {
        auto folder = std::make_unique<Tresora::Security::VerifiedFolder>();
        if (!folder->Open(origin.root, origin.folder)) return false;
        const CString shown = FolderOf(path);
        it = m_openFolders.emplace(key, OpenFolder{std::move(folder), shown == "/" ? shown : shown + "/"}).first;
    }
    work = it->second.folder->Entry(FileNameOf(path));
    return true;
}

void CommandRunner::ReleaseFolders() { m_openFolders.clear(); }

std::vector<CString> CommandRunner::ShredTargets(const std::vector<CSecureDelete::Target>& targets) {
    try {
        return m_shredder->DeleteFilesSecurely(targets);
    } catch (const std::exception& e) {
        return std::vector<CString>(targets.size(), CString(e.what()));
    }
}

size_t CommandRunner::BatchLimit() { return Tresora::Security::DurableBatch::MaxFiles(); }

CString CommandRunner::Shown(const CString& text) const {
    CString out = text;
    for (const auto& [key, open] : m_openFolders) {
        const CString prefix = open.folder->Prefix();
        CString mapped;
        size_t start = 0;
        for (size_t at; (at = out.find(prefix, start)) != CString::npos; start = at + prefix.size())
            mapped += out.substr(start, at - start) + open.shown;
        out = mapped + out.substr(start);
    }
    return out;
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
    int done = 0;
    {
        // Outputs are made durable together, a batch at a time, before any plaintext goes.
        Tresora::Security::DurableBatch batch;
        // The files of a batch are encrypted on up to StagingThreads() threads at once, each
        // with an engine of its own; one alone for a lone file.
        struct Stager {
            CFile source;
            std::unique_ptr<Tresora::Security::FileEncryptor> encryptor;
        };
        auto newStager = [&] {
            auto s = std::make_unique<Stager>();
            s->encryptor = std::make_unique<Tresora::Security::FileEncryptor>(
                &s->source, hideNames, m_options.password, settings);
            s->encryptor->stageHook = stageHook;
            s->encryptor->durableBatch = &batch;
            return s;
        };
        std::vector<std::unique_ptr<Stager>> stagers;
        auto stager = [&](size_t n) -> Tresora::Security::FileEncryptor& {
            while (stagers.size() <= n) stagers.push_back(newStager());
            return *stagers[n]->encryptor;
        };
        ShownPromptScope prompts([this](const CString& text) { return Shown(text); });
        // An engine keeps the memory its buffers were filled to. Larger files all go through
        // one more engine, one at a time, so a run needs what one engine does for a large file
        // and a little for each of the others.
        std::mutex largeFile;
        std::unique_ptr<Stager> largeStager;
        struct Item {
            size_t index = 0;
            CString work;
            int workError = 0;  // errno of a folder that could not be reached again
            int result = -15;   // until it is encrypted
            CString encrypted;
            std::optional<CSecureDelete::Expected> expected;
            size_t held = SIZE_MAX;
            CString shredFailure;
        };
        std::vector<Item> items;
        auto counts = [](int result) { return result == 0 || result == -6 || result == -14; };
        auto finish = [&] {
            std::vector<Tresora::Security::DurableBatch::Placement> placed = batch.PlaceAll();
            std::vector<CSecureDelete::Target> targets;
            std::vector<Item*> shredding;
            for (Item& item : items) {
                if (item.held != SIZE_MAX) {
                    const auto& p = placed[item.held];
                    if (p.error == 0) item.encrypted = p.path;
                    else item.result = ResultFromPlacementError(p.error);
                }
                // The plaintext goes only once its encrypted file is durable in place, and
                // only as it was encrypted: not one written or saved over since.
                if (counts(item.result)) {
                    targets.push_back({item.work, item.expected});
                    shredding.push_back(&item);
                }
            }
            std::vector<CString> reasons = ShredTargets(targets);
            for (size_t k = 0; k < shredding.size(); ++k) shredding[k]->shredFailure = reasons[k];
            for (const Item& item : items) {
                const CString& path = m_files[item.index];
                Announce("Encrypting: ", "Encrypting file: %s", path);
                if (!counts(item.result)) {
                    Fail("Encryption failed : %s", CTresoraResult::getStringResult(item.result));
                } else if (!item.shredFailure.empty()) {
                    // The file is encrypted: the user must not take it for a failed encryption
                    // and make a second encrypted copy by running the tool again.
                    CSecureDelete::ReportError(item.shredFailure, path);
                    Fail("Encrypted to " + Shown(item.encrypted) +
                             ", but the original could not be shredded: " + item.shredFailure,
                         "Encryption failed : " + CString(CTresoraResult::getStringResult(-23)));
                } else {
                    ++done;
                }
            }
            items.clear();
            ReleaseFolders();
        };
        auto stage = [&](Tresora::Security::FileEncryptor& encryptor, Item& item) {
            if (item.workError != 0) {
                item.result = ResultFromFolderError(item.workError);
                return;
            }
            struct stat st;
            std::unique_lock<std::mutex> large(largeFile, std::defer_lock);
            Tresora::Security::FileEncryptor* engine = &encryptor;
            if (::lstat(item.work.c_str(), &st) == 0 && st.st_size > kSideBySideBytes) {
                large.lock();
                try {
                    if (!largeStager) largeStager = newStager();
                } catch (const std::exception&) {
                    item.result = -15;
                    return;
                }
                engine = largeStager->encryptor.get();
            }
            item.result = ProcessOne(item.work, -15, [&](CString& working) {
                CString hint = m_options.hint;
                int r = engine->ProcessFile(working, hint, false, CString());
                item.held = engine->heldIndex;
                item.encrypted = working;
                return r;
            });
            if (counts(item.result))
                item.expected = CSecureDelete::Expected::Of(engine->OpenedSourceStatus());
        };
        const size_t limit = BatchLimit();
        for (size_t i = 0; i < m_files.size();) {
            // The files this batch still has room for, their folders opened here, in order.
            const size_t first = items.size();
            for (size_t k = i; k < m_files.size() && items.size() < limit; ++k) {
                Item item;
                item.index = k;
                if (!WorkPath(k, item.work)) item.workError = errno ? errno : ENOENT;
                items.push_back(std::move(item));
            }
            // Encrypted on several threads until the batch is full; files are taken in order,
            // so those encrypted are always the first ones.
            std::atomic<size_t> next{first};
            auto work = [&](Tresora::Security::FileEncryptor& encryptor) {
                while (!batch.Full()) {
                    const size_t k = next.fetch_add(1);
                    if (k >= items.size()) return;
                    stage(encryptor, items[k]);
                }
            };
            const size_t threads = std::min(StagingThreads(), items.size() - first);
            std::vector<std::thread> helpers;
            for (size_t t = 1; t < threads; ++t) {
                Tresora::Security::FileEncryptor& encryptor = stager(t);
                try {
                    helpers.emplace_back(work, std::ref(encryptor));
                } catch (const std::system_error&) {
                    break;  // fewer threads, the same work
                }
            }
            work(stager(0));
            for (std::thread& h : helpers) h.join();
            items.resize(std::min(next.load(), items.size()));
            i = items.empty() ? i : items.back().index + 1;
            if (batch.Full() || items.size() >= limit) finish();
        }
        finish();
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
        // Plaintexts are made durable together, a batch at a time, before any encrypted file goes.
        Tresora::Security::DurableBatch batch;
        decryptor.durableBatch = &batch;
        ShownPromptScope prompts([this](const CString& text) { return Shown(text); });
        struct Item {
            size_t index = 0;
            int result = 0;
            size_t held = SIZE_MAX;
        };
        std::vector<Item> items;
        auto finish = [&] {
            std::vector<Tresora::Security::DurableBatch::Placement> placed = batch.PlaceAll();
            for (Item& item : items) {
                if (item.held != SIZE_MAX && placed[item.held].error != 0)
                    item.result = placed[item.held].error == ENAMETOOLONG ? -28 : 99;
                Announce("Decrypting: ", "Decrypting file: %s", m_files[item.index]);
                // -14: saved under a numbered name because the original name was taken; the
                // encrypted file is gone by then, so the file is done.
                if (item.result == 0 || item.result == -6 || item.result == -14) ++done;
                else Fail("Decryption failed : %s", CTresoraResult::getStringResult(item.result));
            }
            items.clear();
            ReleaseFolders();
        };
        const size_t limit = BatchLimit();
        for (size_t i = 0; i < m_files.size(); ++i) {
            Item item;
            item.index = i;
            CString work;
            item.result = !WorkPath(i, work) ? ResultFromFolderError(errno)
                                             : ProcessOne(work, -16, [&](CString& working) {
                CString hint;
                const size_t before = batch.Size();
                int r = decryptor.ProcessFile(working, hint, false, CString());
                if (batch.Size() > before) item.held = batch.Size() - 1;
                return r;
            });
            items.push_back(item);
            if (batch.Full() || items.size() >= limit) finish();
        }
        finish();
    }
    Summarise("%d files decrypted, %d Failed", done, true);
}

void CommandRunner::ShredFiles() {
    int done = 0;
    struct Item {
        size_t index = 0;
        CString work;
        int error = 0;  // the folder could not be reached again
        CString failure;
    };
    std::vector<Item> items;
    // A batch at a time: every pass over all its files, one sync per pass.
    auto finish = [&] {
        std::vector<CSecureDelete::Target> targets;
        std::vector<Item*> shredding;
        for (Item& item : items) {
            if (item.error != 0) continue;
            // Refuses links, folders and special files, leaving them as they are.
            targets.push_back({item.work, std::nullopt});
            shredding.push_back(&item);
        }
        std::vector<CString> reasons = ShredTargets(targets);
        for (size_t k = 0; k < shredding.size(); ++k) shredding[k]->failure = reasons[k];
        for (const Item& item : items) {
            const CString& path = m_files[item.index];
            Announce("Shredding: ", "Shredding file: %s", path);
            if (item.error != 0) CSecureDelete::ReportError(item.error, path);
            else if (!item.failure.empty()) CSecureDelete::ReportError(item.failure, path);
            if (item.error == 0 && item.failure.empty()) ++done;
            else Fail("Shredding failed : %s", CTresoraResult::getStringResult(-23));
        }
        items.clear();
        ReleaseFolders();
    };
    const size_t limit = BatchLimit();
    for (size_t i = 0; i < m_files.size(); ++i) {
        Item item;
        item.index = i;
        if (!WorkPath(i, item.work)) item.error = errno ? errno : ENOENT;
        items.push_back(std::move(item));
        if (items.size() >= limit) finish();
    }
    finish();
    Summarise("%d files shredded, %d Failed", done, true);
}

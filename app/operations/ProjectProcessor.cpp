#include "app/operations/ProjectProcessor.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <unordered_map>
#include <cstdio>
#include <exception>
#include <functional>

#include "app/operations/ListedRun.h"
#include "core/engine/CFileHeader.h"
#include "core/engine/DurableBatch.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"
#include "core/settings/RegistrySettings.h"
#include "core/shred/CSecureDelete.h"
#include "core/shred/ShredUtils.h"
#include "core/util/TresoraResult.h"
#include "platform/File.h"
#include "platform/PathParts.h"

namespace Tresora::UI {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Security::CipherSettings;
using Tresora::Security::FileDecryptor;
using Tresora::Security::FileEncryptor;
using Tresora::Utils::CTresoraResult;

const char* FileWord(int count) { return count == 1 ? "File" : "Files"; }

CString FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    CString out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

namespace {
using Platform::FolderOf;

bool Succeeded(int code) { return code == 0 || code == -6 || code == -14; }

// The folder a copy of item goes to: the destination joined with the folders of its
// library name.
CString CopyFolder(const CString& destination, const CString& libraryName) {
    CString joined = destination;
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += libraryName;
    for (char& c : joined)
        if (c == '\\') c = '/';
    // A name with no folder at all gets no copy folder (the run refuses it), not the current one.
    return joined.find('/') == CString::npos ? CString() : FolderOf(joined);
}

bool IsFolder(const CString& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Restores a folder's times when the loop ends.
class FolderTimes {
public:
    void Record(const CString& folder) {
        m_folder = folder;
        m_valid = Tresora::Security::GetFileTimes(folder, m_times);
    }
    ~FolderTimes() {
        if (m_valid) Tresora::Security::SetFileTimes(m_folder, m_times);
    }

private:
    CString m_folder;
    Tresora::Security::FileTimes m_times;
    bool m_valid = false;
};

}  // namespace

// The engines of one loop. A decrypt rollback re-encrypts each file with the settings it was
// made with, so the encryptor follows the record's settings.
class EncryptContext {
public:
    // password: the operation's own, which outlives the context.
    EncryptContext(const Tresora::Platform::Secret& password, ProgressItem* progress)
        : m_password(password), m_progress(progress) {}
    // Runs before an engine is replaced: what the old one handed to a batch is placed first.
    std::function<void()> beforeReplace;

    FileEncryptor& For(const CipherSettings& settings) {
        if (!m_engine || !m_settings.Equals(settings)) {
            if (m_engine && beforeReplace) beforeReplace();
            m_engine.reset();
            const bool obfuscate = (unsigned long)RegistrySettings::Instance().Obfuscate != 0;
            m_engine = std::make_unique<FileEncryptor>(&m_source, obfuscate, m_password.Str(), settings);
            m_engine->progress = m_progress;
            m_settings = settings;
        }
        return *m_engine;
    }

private:
    const Tresora::Platform::Secret& m_password;
    ProgressItem* m_progress;
    CFile m_source;
    CipherSettings m_settings;
    std::unique_ptr<FileEncryptor> m_engine;
};

class DecryptContext {
public:
    DecryptContext(const Tresora::Platform::Secret& password, ProgressItem* progress)
        : m_engine(&m_source, 1, password.Str()) {
        m_engine.progress = progress;
    }
    FileDecryptor& Engine() { return m_engine; }

private:
    CFile m_source;
    FileDecryptor m_engine;
};

namespace {

// The result code of an output that its batch could not place.
int PlacementCode(int err, int otherResult) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return -19;
        case EACCES:
        case EPERM:
        case EROFS: return -17;
        default: return otherResult;
    }
}

// The commit of a loop's files. The engines hand their finished outputs to one batch, which
// makes many durable with one sync; each file is then finished (its row and count, the
// shredding of its source, its library entry) once its output is on the disk, in list order:
// a file that did not go through the batch waits until those before it are placed. Whatever
// the batch still holds when this goes is discarded, its sources untouched.
class BatchCommit {
public:
    using Finish = std::function<void(DoneRecord&, int)>;
    BatchCommit(Finish finish, int failureCode) : m_finish(std::move(finish)), m_failure(failureCode) {}

    // The batch for a file at path, or null when its size makes it go alone.
    Tresora::Security::DurableBatch* For(const CString& path) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && !Tresora::Security::DurableBatch::Takes(st.st_size)) return nullptr;
        return &m_batch;
    }
    size_t Held() const { return m_batch.Size(); }
    // One file's result; held: its output went to the batch.
    void Done(DoneRecord record, int code, bool held) {
        if (!held) {
            Place();
            m_finish(record, code);
            return;
        }
        m_waiting.push_back({std::move(record), code});
        if (m_batch.Full()) Place();
    }
    // Places what the batch holds and finishes those files.
    void Place() {
        if (m_waiting.empty()) return;
        std::vector<Tresora::Security::DurableBatch::Placement> placed = m_batch.PlaceAll();
        std::vector<std::pair<DoneRecord, int>> waiting = std::move(m_waiting);
        m_waiting.clear();
        for (size_t i = 0; i < waiting.size(); ++i) {
            auto& [record, code] = waiting[i];
            const int err = i < placed.size() ? placed[i].error : EIO;
            if (err == 0) {
                record.output = placed[i].path;
                m_finish(record, code);
            } else {
                record.output = record.source;
                m_finish(record, PlacementCode(err, m_failure));
            }
        }
    }

private:
    Finish m_finish;
    int m_failure;
    Tresora::Security::DurableBatch m_batch;
    std::vector<std::pair<DoneRecord, int>> m_waiting;
};

}  // namespace

namespace {

using Tresora::Batch::ItemResult;
using Tresora::Batch::Outcome;

// The hint an encrypted file carries, as the user typed it (empty when none or unreadable).
CString StoredHint(const CString& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return {};
    Tresora::Security::CFileHeader header;
    return header.Read(file) ? header.GetHint() : CString();
}

}  // namespace

std::function<void(size_t)> ProjectProcessor::FollowItems(const std::vector<size_t>& order, const char* verb,
                                                         std::atomic<bool>& stop,
                                                         const std::function<void(size_t)>& started) {
    auto taken = std::make_shared<int>(0);
    return [this, &order, verb, &stop, started, taken](size_t k) {
        if (*taken > 0 && !stop.load() && host.CancelRequested()) stop = true;
        host.SetLabel(verb + Snapshot()[order[k]].fileName);
        host.SetOverall((*taken)++, int(order.size()));
        if (started) started(k);
    };
}

void ProjectProcessor::ListOf(const std::vector<size_t>& order, std::vector<CString>& paths,
                              std::vector<CString>& names) {
    for (size_t k : order) {
        paths.push_back(Snapshot()[k].path);
        names.push_back(Snapshot()[k].name);
    }
}

Tresora::Batch::BatchSummary ProjectProcessor::RunBatch(Tresora::Batch::BatchPlan& plan,
                                                        const std::vector<size_t>& order, const char* verb,
                                                        std::vector<std::optional<ItemResult>>& results,
                                                        const std::function<void(size_t)>& started) {
    std::vector<CString> list, names;
    ListOf(order, list, names);
    std::atomic<bool> stop{false};
    const Tresora::Batch::BatchSummary summary = RunListed(plan, list, Tresora::Batch::StopRequest(stop),
                                                           FollowItems(order, verb, stop, started), results, names);
    host.SetOverall(int(order.size()), int(order.size()));
    return summary;
}

Tresora::Batch::BatchSummary ProjectProcessor::StageCopies(TempCopyFolder& copies, const std::vector<size_t>& order,
                                                           std::vector<std::optional<ItemResult>>& results) {
    std::vector<CString> list, names;
    ListOf(order, list, names);
    Tresora::Batch::BatchPlan plan;
    plan.password = password.Clone();
    plan.obfuscateNames = (unsigned long)RegistrySettings::Instance().Obfuscate != 0;
    plan.progress = host.FileProgress();
    plan.stageHook = stageHook;
    std::atomic<bool> stop{false};
    const Tresora::Batch::BatchSummary summary =
        MakeEncryptedCopies(copies, plan, list, Tresora::Batch::StopRequest(stop),
                            FollowItems(order, "Encrypting: ", stop, {}), results, names);
    host.SetOverall(int(order.size()), int(order.size()));
    return summary;
}

DoneRecord ProjectProcessor::RecordOf(size_t index, const CString& output) {
    DoneRecord record;
    record.item = index;
    record.source = Snapshot()[index].path;
    record.output = output;
    record.folderKey = Snapshot()[index].folderKey;
    return record;
}

void ProjectProcessor::EachResult(
    const std::vector<size_t>& order, const std::vector<std::optional<ItemResult>>& results,
    const std::function<void(size_t, const ItemResult&, const OperationItem&)>& each) {
    for (size_t k = 0; k < order.size(); ++k)
        if (results[k] && results[k]->outcome != Outcome::Cancelled) each(k, *results[k], Snapshot()[order[k]]);
}

int ProjectProcessor::EncryptBatch() {
    const std::vector<size_t> order = CollectItems();
    const size_t n = order.size();
    BeginLoop(n);
    CipherSettings settings;
    settings.LoadDefaults();
    Tresora::Batch::BatchPlan plan;
    plan.operation = sendTo ? Tresora::Batch::Operation::EncryptCopy : Tresora::Batch::Operation::Encrypt;
    plan.password = password.Clone();
    plan.hint = hint;
    plan.obfuscateNames = (unsigned long)RegistrySettings::Instance().Obfuscate != 0;
    plan.progress = host.FileProgress();
    plan.stageHook = stageHook;
    if (sendTo) PlanCopyFolders(plan, order);
    std::vector<std::optional<ItemResult>> results;
    const Tresora::Batch::BatchSummary summary = RunBatch(plan, order, "Encrypting: ", results);
    int done = 0, failed = 0, remaining = 0;
    std::vector<DoneRecord> records;
    EachResult(order, results, [&](size_t k, const ItemResult& r, const OperationItem& item) {
        if (r.outcome == Outcome::Done) {
            ++done;
            DoneRecord record = RecordOf(order[k], r.output);
            record.hint = hint;
            record.cipher = settings;
            if (r.code == 0 && !sendTo) host.UpdateLibraryItem(record.source, record.output, item.folderKey);
            records.push_back(record);
            report.AddRow(item.fileName, "-", "OK", false);
        } else if (r.outcome == Outcome::SourceKept) {
            // Encrypted, but the plaintext is still there: not done, and never rolled back
            // (its encrypted file stays beside it, as the row says).
            ++failed;
            report.AddRow(item.fileName,
                          FormatText("Encrypted to %s, but the original could not be shredded and stays: %s",
                                     r.output.c_str(), r.reason.c_str()),
                          "error", true);
        } else {
            ++failed;
            report.AddRow(item.fileName, FailureText(r), "error", true);
        }
    });
    processed = std::move(records);
    if (summary.stopped) {
        report.AddRow("Encryption was cancelled", "-", "Information", true);
        remaining = static_cast<int>(n) - failed - done;
        // The batch in hand is undone by the engine; what earlier batches finished is put back
        // from the records.
        if (!processed.empty()) {
            rollbackRun = true;
            if (sendTo) RemoveCopies(false);
            else DecryptItems();
            rollbackRun = false;
        }
        processed.clear();
    }
    EndLoop();
    report.extraText = ElapsedText();
    ShowReport(done, failed, remaining, 0);
    return done;
}

void ProjectProcessor::PlanCopyFolders(Tresora::Batch::BatchPlan& plan, const std::vector<size_t>& items) {
    auto nameOf = std::make_shared<std::unordered_map<CString, CString>>();
    for (size_t k : items) nameOf->emplace(Snapshot()[k].path, Snapshot()[k].name);
    plan.copyFolder = [nameOf, to = destination](size_t, const CString& path) {
        return CopyFolder(to, nameOf->at(path));
    };
}

int ProjectProcessor::DecryptBatch() {
    const std::vector<size_t> order = CollectItems();
    const size_t n = order.size();
    BeginLoop(n);
    // A folder of the list is counted done without work (no copy is made of it: it fails);
    // the files go to the engine.
    std::vector<size_t> placeOf(n, SIZE_MAX);
    const std::vector<size_t> files = FilesOf(order, placeOf);
    // What a rollback needs of each file, read before it is decrypted.
    std::vector<CString> hints(files.size());
    std::vector<std::optional<CipherSettings>> ciphers(files.size());
    std::vector<std::optional<ItemResult>> results;
    const Tresora::Batch::BatchSummary summary = RunDecryption(files, results, hints, ciphers);
    int done = 0, failed = 0, remaining = 0, warnings = 0;
    bool wrongPassword = false;
    std::vector<DoneRecord> records;
    for (size_t k = 0; k < n; ++k) {
        const OperationItem& item = Snapshot()[order[k]];
        DoneRecord record;
        record.item = order[k];
        record.source = item.path;
        record.folderKey = item.folderKey;
        const size_t f = placeOf[k];
        if (f == SIZE_MAX) {
            if (summary.stopped) continue;
            if (sendTo) {
                ++failed;
                AddFailedRow(item.fileName, -9);
                continue;
            }
            ++done;
            record.output = item.path;
            record.folderItem = true;
            records.push_back(record);
            report.AddRow(item.fileName, "-", "OK", false);
            continue;
        }
        if (!results[f] || results[f]->outcome == Outcome::Cancelled) continue;
        const ItemResult& r = *results[f];
        if (IsDone(r.outcome)) {
            ++done;
            record.output = r.output;
            record.hint = hints[f];
            record.cipherKnown = ciphers[f].has_value();
            if (ciphers[f]) record.cipher = *ciphers[f];
            records.push_back(record);
            report.AddRow(item.fileName, "-", "OK", false);
            if (r.code == -14) {
                report.AddWarningRow(item.fileName, CTresoraResult::getStringResult(-14), "Warning");
                ++warnings;
            }
            // A copy elsewhere leaves the library's entry as it is.
            if (!sendTo && (r.code == 0 || r.code == -14))
                host.UpdateLibraryItem(record.source, record.output, item.folderKey);
        } else if (r.code == -5) {
            wrongPassword = true;
            ++failed;
            CString reason = CTresoraResult::getStringResult(-5);
            if (!hints[f].empty()) reason += " Password hint: " + hints[f];
            report.AddRow(item.fileName, reason, "error", true);
        } else {
            ++failed;
            report.AddRow(item.fileName, FailureText(r), "error", true);
        }
    }
    processed = std::move(records);
    if (summary.stopped) {
        remaining = static_cast<int>(n) - failed - done;
        report.AddRow("Decryption was cancelled", "-", "Information", true);
        // Decrypted copies are plaintext: they are shredded, never left behind.
        if (!processed.empty()) {
            rollbackRun = true;
            if (sendTo) RemoveCopies(true);
            else EncryptItems();
            rollbackRun = false;
        }
        processed.clear();
    }
    if (wrongPassword) host.SetSingleSignOn(false);
    report.extraText = ElapsedText();
    EndLoop();
    ShowReport(done, failed, remaining, warnings);
    return done;
}

std::vector<size_t> ProjectProcessor::FilesOf(const std::vector<size_t>& order, std::vector<size_t>& placeOf) {
    std::vector<size_t> files;
    for (size_t k = 0; k < order.size(); ++k) {
        if (IsFolder(Snapshot()[order[k]].path)) continue;
        placeOf[k] = files.size();
        files.push_back(order[k]);
    }
    return files;
}

Tresora::Batch::BatchSummary ProjectProcessor::RunDecryption(const std::vector<size_t>& files,
                                                             std::vector<std::optional<ItemResult>>& results,
                                                             std::vector<CString>& hints,
                                                             std::vector<std::optional<CipherSettings>>& ciphers) {
    Tresora::Batch::BatchPlan plan;
    plan.operation = sendTo ? Tresora::Batch::Operation::DecryptCopy : Tresora::Batch::Operation::Decrypt;
    plan.password = password.Clone();
    plan.obfuscateNames = true;
    plan.progress = host.FileProgress();
    plan.stageHook = stageHook;
    // One file after another, in list order: what a rollback and the hint kept below need is
    // read as each file is taken, and a name taken meanwhile is met in that order.
    plan.oneThread = true;
    if (sendTo) PlanCopyFolders(plan, files);
    size_t last = SIZE_MAX;
    const Tresora::Batch::BatchSummary summary =
        RunBatch(plan, files, "Decrypting: ", results, [&](size_t f) {
            const CString& path = Snapshot()[files[f]].path;
            hints[f] = StoredHint(path);
            try {
                ciphers[f] = Tresora::Security::ReadCipherSettings(path);
            } catch (const std::exception&) {
            }
            last = f;
        });
    if (last != SIZE_MAX) hint = hints[last];
    return summary;
}

ProjectProcessor::ProjectProcessor(OperationHost& h, bool selected)
    : selectedOnly(selected), host(h), shredder(std::make_unique<CSecureDelete>()) {}

ProjectProcessor::~ProjectProcessor() = default;

const std::vector<OperationItem>& ProjectProcessor::Snapshot() {
    if (!snapshotTaken) {
        snapshot = host.Items(selectedOnly);
        snapshotTaken = true;
    }
    return snapshot;
}

std::vector<size_t> ProjectProcessor::CollectItems() {
    std::vector<size_t> out;
    if (rollbackRun) {
        for (const auto& r : processed) out.push_back(r.item);
        return out;
    }
    for (size_t i = 0; i < Snapshot().size(); ++i) out.push_back(i);
    return out;
}

bool ProjectProcessor::AskPassword(OperationDialog dialog, int mode, bool needsDestination, CString& path) {
    DialogAnswer answer;
    answer.path = path;
    if (host.SingleSignOn()) {
        password = host.MasterPassword();
        hint = host.MasterHint();
        if (password.size() > 5) {
            if (!needsDestination) return true;
            if (!host.ShowDialog(dialog, mode, false, answer)) return false;
            path = answer.path;
            return true;
        }
    }
    answer.password = password.Clone();
    answer.hint = hint;
    if (!host.ShowDialog(dialog, mode, true, answer)) return false;
    path = answer.path;
    password = std::move(answer.password);
    hint = answer.hint;
    return true;
}

bool ProjectProcessor::ConfirmOverwrite(const CString& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return true;
    return host.Ask(FormatText("%s already exists. Would you like to overwrite?", path.c_str()),
                    PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}

void ProjectProcessor::BeginLoop(size_t count) {
    start = ElapsedClock::now();
    report.Reset();
    host.SetOverall(0, static_cast<int>(count));
    host.ShowProgress(true, true);
    shredder->progress = host.FileProgress();
}

void ProjectProcessor::EndLoop() { host.ShowProgress(false, false); }

void ProjectProcessor::AddFailedRow(const CString& name, int code) {
    report.AddRow(name, CTresoraResult::getStringResult(code), "error", true);
}

CString ProjectProcessor::ElapsedText() const {
    return FormatText("Time taken: %s", FormatElapsedTime(start).c_str());
}

int ProjectProcessor::EncryptOne(EncryptContext& ctx, const OperationItem& item, const DoneRecord* undo,
                                 DoneRecord& record, Tresora::Security::DurableBatch* batch) {
    CipherSettings settings;
    settings.LoadDefaults();
    CString path = undo ? undo->output : item.path;
    CString fileHint = undo ? undo->hint : hint;
    if (undo && undo->cipherKnown) settings = undo->cipher;
    FileEncryptor& engine = ctx.For(settings);
    engine.toDestination = sendTo && !undo;
    engine.durableBatch = batch;
    CString folder = engine.toDestination ? CopyFolder(destination, item.name) : CString();
    record.source = path;
    record.folderKey = item.folderKey;
    record.hint = fileHint;
    record.cipher = settings;
    int code;
    try {
        code = engine.ProcessFile(path, fileHint, false, folder);
    } catch (const std::exception&) {
        code = -15;
    }
    if (Succeeded(code)) record.expected = CSecureDelete::Expected::Of(engine.OpenedSourceStatus());
    record.output = path;
    return code;
}

int ProjectProcessor::DecryptOne(DecryptContext& ctx, const OperationItem& item, const DoneRecord* undo,
                                 DoneRecord& record, Tresora::Security::DurableBatch* batch) {
    CString path = undo ? undo->output : item.path;
    FileDecryptor& engine = ctx.Engine();
    engine.toDestination = sendTo && !undo;
    engine.durableBatch = batch;
    CString folder = engine.toDestination ? CopyFolder(destination, item.name) : CString();
    record.source = path;
    record.folderKey = item.folderKey;
    try {
        record.cipher = Tresora::Security::ReadCipherSettings(path);
        record.cipherKnown = true;
    } catch (const std::exception&) {
        record.cipherKnown = false;
    }
    if (!engine.toDestination && IsFolder(path)) {
        record.output = path;
        record.folderItem = true;
        return 0;
    }
    CString fileHint;
    int code;
    try {
        code = engine.ProcessFile(path, fileHint, false, folder);
    } catch (const std::exception&) {
        code = -16;
    }
    hint = fileHint;
    record.hint = fileHint;
    record.output = path;
    return code;
}

int ProjectProcessor::EncryptItems() {
    if (!rollbackRun) return EncryptBatch();
    // The rollback of a cancelled in-place decryption: each file encrypted again with the
    // settings and the hint it was made with, from its record.
    const std::vector<DoneRecord> undo = processed;
    const std::vector<size_t> order = CollectItems();
    const size_t n = order.size();
    BeginLoop(n);
    int done = 0;
    {
        EncryptContext ctx(password, host.FileProgress());
        FolderTimes folderTimes;
        // A file is finished once its output is on the disk: only then is its plaintext
        // shredded and its entry moved.
        BatchCommit commit(
            [&](DoneRecord& record, int code) {
                const OperationItem& item = Snapshot()[record.item];
                if (record.folderItem) {
                    report.AddRow(item.fileName, "-", "OK", false);
                    ++done;
                } else if (Succeeded(code)) {
                    const CString kept = ShredSource(record);
                    if (!kept.empty()) {
                        // Encrypted, but the plaintext is still there: its encrypted file
                        // stays beside it, as the row says.
                        report.AddRow(item.fileName,
                                      FormatText("Encrypted to %s, but the original could not be "
                                                 "shredded and stays: %s",
                                                 record.output.c_str(), kept.c_str()),
                                      "error", true);
                        return;
                    }
                    ++done;
                    if (code == 0) host.UpdateLibraryItem(record.source, record.output, item.folderKey);
                    report.AddRow(item.fileName, "-", "OK", false);
                } else {
                    AddFailedRow(item.fileName, code);
                }
            },
            -15);
        ctx.beforeReplace = [&commit] { commit.Place(); };
        for (size_t k = 0; k < n; ++k) {
            const OperationItem& item = Snapshot()[order[k]];
            const DoneRecord& u = undo[k];
            host.SetLabel("Encrypting: " + item.fileName);
            DoneRecord record;
            record.item = order[k];
            int code = 0;
            bool held = false;
            if (u.folderItem) {
                record.folderItem = true;
            } else {
                folderTimes.Record(FolderOf(u.output));
                const size_t before = commit.Held();
                code = EncryptOne(ctx, item, &u, record, commit.For(u.output));
                held = commit.Held() > before;
            }
            commit.Done(std::move(record), code, held);
            host.SetOverall(static_cast<int>(k + 1), static_cast<int>(n));
        }
        commit.Place();
    }
    return done;
}

int ProjectProcessor::DecryptItems() {
    if (!rollbackRun) return DecryptBatch();
    // The rollback of a cancelled in-place encryption: each file decrypted back from its record.
    const std::vector<DoneRecord> undo = processed;
    const std::vector<size_t> order = CollectItems();
    const size_t n = order.size();
    BeginLoop(n);
    int done = 0;
    {
        DecryptContext ctx(password, host.FileProgress());
        FolderTimes folderTimes;
        // A file is finished once its plaintext is on the disk; its encrypted file goes then.
        BatchCommit commit(
            [&](DoneRecord& record, int code) {
                const OperationItem& item = Snapshot()[record.item];
                if (Succeeded(code)) {
                    ++done;
                    report.AddRow(item.fileName, "-", "OK", false);
                    if (code == -14)
                        report.AddWarningRow(item.fileName, CTresoraResult::getStringResult(-14), "Warning");
                    if ((code == 0 || code == -14) && !record.folderItem)
                        host.UpdateLibraryItem(record.source, record.output, item.folderKey);
                } else if (code == -5) {
                    CString reason = CTresoraResult::getStringResult(-5);
                    if (!record.hint.empty()) reason += " Password hint: " + record.hint;
                    report.AddRow(item.fileName, reason, "error", true);
                } else {
                    AddFailedRow(item.fileName, code);
                }
            },
            -16);
        for (size_t k = 0; k < n; ++k) {
            const OperationItem& item = Snapshot()[order[k]];
            const DoneRecord* u = &undo[k];
            host.SetLabel("Decrypting: " + item.fileName);
            DoneRecord record;
            record.item = order[k];
            folderTimes.Record(FolderOf(u->output));
            const size_t before = commit.Held();
            int code = DecryptOne(ctx, item, u, record, commit.For(u->output));
            commit.Done(std::move(record), code, commit.Held() > before);
            host.SetOverall(static_cast<int>(k + 1), static_cast<int>(n));
        }
        commit.Place();
    }
    return done;
}

CString ProjectProcessor::ShredSource(const DoneRecord& record) {
    const std::vector<CString> reasons = shredder->DeleteFilesSecurely({{record.source, record.expected}});
    return reasons.empty() ? CString(CTresoraResult::getStringResult(-23)) : reasons.front();
}

void ProjectProcessor::RemoveCopies(bool shred) {
    report.Reset();
    for (const DoneRecord& r : processed) {
        if (r.folderItem) continue;
        const CString& name = Snapshot()[r.item].fileName;
        bool gone = shred ? Tresora::ShredUtils::ShredFile(shredder.get(), r.output)
                          : ::unlink(r.output.c_str()) == 0;
        if (gone) report.AddRow(name, "-", "OK", false);
        else report.AddRow(name, CTresoraResult::getStringResult(-23), "error", true);
    }
}

}  // namespace Tresora::UI

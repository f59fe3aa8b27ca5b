#include "core/batch/BatchEngine.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/batch/EarlierRun.h"
#include "core/engine/CFileHeader.h"
#include "core/engine/DurableBatch.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"
#include "core/engine/FileRekeyer.h"
#include "core/settings/CipherSettings.h"
#include "core/settings/RegistrySettings.h"
#include "platform/Concurrently.h"
#include "platform/File.h"
#include "platform/GuardedName.h"
#include "platform/Prompt.h"

namespace Tresora::Batch {

namespace {

// Files up to this size are encrypted side by side; larger ones one at a time.
constexpr int64_t kSideBySideBytes = 262144;

int64_t SizeOf(const CString& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// The result code for a file-layer exception that escaped a file engine.
int ResultFromException(const CFileException& e, int fallback) {
    switch (e.m_cause) {
        case CFileException::accessDenied: return -17;
        case CFileException::diskFull: return -19;
        case CFileException::sharingViolation: return -20;
        default: return fallback;
    }
}

// Why a file failed whose folder could not be reached again from the folder the user chose
// (err); empty when the result code says it well enough.
CString FolderReason(int err) {
    if (err != ELOOP && err != ENOTDIR) return CString();
    return "Its folder was replaced by a link or a file during the run; nothing there was touched.";
}

// The result of a folder that could not be reached again without a link on the way.
int ResultFromFolderError(int err) {
    switch (err) {
        case ELOOP:
        case ENOTDIR: return -7;
        case EACCES: return -17;
        default: return -10;
    }
}

// The result of an encrypted output that could not take its place.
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

// What ProcessOne returns for a file whose work a stop ended: nothing of it is left behind.
constexpr int kStoppedPartWay = INT_MIN;

// One file through a file engine: a link, FIFO, socket or device (as the file's look found
// it; null: it could not be looked at) never reaches it, since whatever it leads to is not the
// file that was named; and whatever the engine throws becomes the failure code of that file.
template <class Step>
int ProcessOne(const CString& path, const struct stat* look, int fallback, Step step) {
    if (look && !S_ISREG(look->st_mode) && !S_ISDIR(look->st_mode)) return -7;
    try {
        CString working = path;  // the engine changes its argument
        return step(working);
    } catch (const Tresora::Stopped&) {
        return kStoppedPartWay;
    } catch (const CFileException& e) {
        return ResultFromException(e, fallback);
    } catch (const std::exception&) {
        return fallback;
    }
}

// The prompt in force, showing the paths the user knows instead of the ones the work went
// through. Engines on several threads ask one question at a time.
class ShownPrompt : public Platform::Prompt {
public:
    ShownPrompt(std::shared_ptr<Prompt> inner, const WorkFolders& folders)
        : m_inner(std::move(inner)), m_folders(folders) {}
    Platform::PromptAnswer Show(const Platform::PromptRequest& request) override {
        Platform::PromptRequest mine = request;
        std::lock_guard<std::mutex> one(m_asking);
        mine.text = m_folders.Shown(request.text);
        return m_inner->Show(mine);
    }

private:
    std::mutex m_asking;
    std::shared_ptr<Prompt> m_inner;
    const WorkFolders& m_folders;
};

// Installs a ShownPrompt over the prompt in force for the life of a scope.
class ShownPromptScope {
public:
    explicit ShownPromptScope(const WorkFolders& folders) {
        m_previous = Platform::SetPrompt(nullptr);
        Platform::SetPrompt(std::make_shared<ShownPrompt>(m_previous, folders));
    }
    ~ShownPromptScope() { Platform::SetPrompt(m_previous); }
    ShownPromptScope(const ShownPromptScope&) = delete;
    ShownPromptScope& operator=(const ShownPromptScope&) = delete;

private:
    std::shared_ptr<Platform::Prompt> m_previous;
};

// The end of a batch: every held output placed durably, or, when the run was stopped, every
// one removed (no placement then).
std::vector<Security::DurableBatch::Placement> Settle(Security::DurableBatch& batch, bool undo) {
    if (!undo) return batch.PlaceAll();
    batch.DiscardAll();
    return {};
}

// Deletes path while it is still the file that was read.
bool RemoveIfSame(const CString& path, const struct stat& read) {
    return Platform::RemoveIfAccepted(path, Platform::IsFile(read.st_dev, read.st_ino)) == 0;
}

// The file engines of a side-by-side run: one for each thread, made on the calling thread as
// the run starts them, and one more for the files large enough to be worked on alone, one at
// a time, the only one that moves the file bar. An engine keeps the memory its buffers were
// filled to, so a run needs what one engine does for a large file and a little for each of the
// others.
template <class Engine>
class EnginePool {
public:
    // make(source): a new engine reading through source (an engine that opens its own files
    // ignores it).
    using Make = std::function<std::unique_ptr<Engine>(CFile* source)>;
    EnginePool(Make make, Tresora::UI::ProgressItem* progress) : m_make(std::move(make)), m_progress(progress) {}

    Engine& ForThread(size_t n) {
        while (m_engines.size() <= n) m_engines.push_back(Made());
        return *m_engines[n]->engine;
    }
    // The large files' engine, made for the first of them; null when it cannot be made.
    Engine* ForLargeFile() {
        if (!m_large) {
            try {
                m_large = Made();
                m_large->engine->progress = m_progress;
            } catch (const std::exception&) {
                return nullptr;
            }
        }
        return m_large->engine.get();
    }
    // A deferred lock on the large files' turn (see BatchEngine::TakeInHand).
    std::unique_lock<std::mutex> LargeFileTurn() { return std::unique_lock<std::mutex>(m_largeFile, std::defer_lock); }

private:
    struct Held {
        CFile source;
        std::unique_ptr<Engine> engine;
    };
    std::unique_ptr<Held> Made() {
        auto h = std::make_unique<Held>();
        h->engine = m_make(&h->source);
        return h;
    }
    Make m_make;
    Tresora::UI::ProgressItem* m_progress;
    std::vector<std::unique_ptr<Held>> m_engines;
    std::unique_ptr<Held> m_large;
    std::mutex m_largeFile;
};

}  // namespace

struct BatchEngine::Item {
    size_t index = 0;
    CString work;
    int workError = 0;  // errno of a folder that could not be reached again
    int result = -15;   // until it is worked on
    CString output;     // the output's work path
    std::optional<CSecureDelete::Expected> expected;
    size_t held = SIZE_MAX;
    CString shredFailure;
    // The output placed by this run (device and inode), so that a stop can take it back.
    std::optional<std::pair<dev_t, ino_t>> placed;
    int64_t bytes = 0;
    bool skipped = false;  // taken as the run was stopped: not worked on
    FileKeying keying;     // Decrypt: the hint and cipher the encrypted file had
    CString refusal;       // Rekey: why the file was refused
    std::shared_ptr<Security::FileRekeyer::HeldResult> rekeyed;  // Rekey: how its placing went
};

BatchEngine::BatchEngine(const BatchPlan& plan, BatchObserver& observer)
    : m_plan(plan), m_observer(observer) {}

BatchEngine::~BatchEngine() = default;

size_t BatchEngine::BatchLimit() { return Security::DurableBatch::MaxFiles(); }

void BatchEngine::Scan() {
    if (m_scanned) return;
    m_scanned = true;
    BatchScan scan(m_observer);
    if (!scan.Collect(m_plan.folders, m_plan.files, m_files, m_plan.fileRoots)) m_summary.folderProblem = true;
}

BatchSummary BatchEngine::Run(const StopRequest& stop) {
    RunInFlight running;
    m_stop = &stop;
    Scan();
    m_observer.Started(m_files.size());
    {
        ShownPromptScope prompts(m_folders);
        switch (m_plan.operation) {
            case Operation::Encrypt: RunEncrypt(stop, false); break;
            case Operation::EncryptCopy: RunEncrypt(stop, true); break;
            case Operation::Decrypt: RunDecrypt(stop, false); break;
            case Operation::DecryptCopy: RunDecrypt(stop, true); break;
            case Operation::Shred: RunShred(stop); break;
            case Operation::Rekey: RunRekey(stop); break;
        }
    }
    m_summary.stopped = stop.Requested();
    m_summary.cancelled = m_files.size() - m_summary.done - m_summary.failed;
    if (m_summary.stopped && m_plan.undoOnStop && !m_finished.empty()) Undo();
    m_stop = nullptr;
    return m_summary;
}

void BatchEngine::Started(size_t index, int64_t bytes) {
    std::lock_guard<std::mutex> one(m_observing);
    m_observer.ItemStarted(index, m_files[index].path, bytes);
}

bool BatchEngine::TakeInHand(Item& item, std::unique_lock<std::mutex>& large, const StopRequest& stop,
                             struct stat& st, bool& known) {
    known = false;
    if (item.workError != 0) {
        item.result = ResultFromFolderError(item.workError);
        return false;
    }
    known = ::lstat(item.work.c_str(), &st) == 0;
    item.bytes = known ? int64_t(st.st_size) : 0;
    // A large file is taken in hand when its turn comes, one at a time: only then is it
    // told, and a stop asked for meanwhile keeps it as it is.
    if (known && st.st_size > kSideBySideBytes) large.lock();
    Started(item.index, item.bytes);
    // A stop the front end asked for as this file was taken: it is not worked on.
    if (stop.Requested()) {
        item.skipped = true;
        return false;
    }
    return true;
}

void BatchEngine::Finish(const Item& item, Outcome outcome, int code, int error, const CString& reason) {
    ItemResult r;
    r.index = item.index;
    r.path = m_files[item.index].path;
    // Only an item that has an output names it.
    if ((outcome == Outcome::Done || outcome == Outcome::SourceKept) && !item.output.empty())
        r.output = m_folders.Shown(item.output);
    r.outcome = outcome;
    r.code = code;
    r.error = error;
    r.reason = reason;
    r.bytes = item.bytes;
    r.hint = item.keying.hint;
    if (IsDone(outcome)) ++m_summary.done;
    else if (outcome != Outcome::Cancelled) ++m_summary.failed;
    std::lock_guard<std::mutex> one(m_observing);
    if (m_plan.undoOnStop && IsDone(outcome)) m_finished.push_back({item.index, r.output, item.placed, item.keying});
    m_observer.ItemDone(r);
}

std::vector<CSecureDelete::Outcome> BatchEngine::ShredTargets(const std::vector<CSecureDelete::Target>& targets,
                                                              bool stoppable) {
    if (targets.empty()) return {};
    try {
        // Made for the first shred, so that runs that shred nothing do not read its settings.
        if (!m_shredder) {
            m_shredder = std::make_unique<CSecureDelete>();
            m_shredder->progress = m_plan.progress;
        }
        const StopRequest* stop = stoppable ? m_stop : nullptr;
        return m_shredder->DeleteFilesSecurely(targets, [stop] { return stop && stop->Requested(); });
    } catch (const std::exception& e) {
        return std::vector<CSecureDelete::Outcome>(targets.size(), {CSecureDelete::Outcome::Kept, CString(e.what())});
    }
}

template <class EngineFor, class Stage, class Settle>
void BatchEngine::StageSideBySide(const StopRequest& stop, Security::DurableBatch& batch,
                                  std::vector<Item>& items, EngineFor engineFor, Stage stage, Settle finish) {
    const size_t limit = BatchLimit();
    for (size_t i = 0; i < m_files.size() && !stop.Requested();) {
        // The files this batch still has room for, their folders opened here, in order.
        const size_t first = items.size();
        for (size_t k = i; k < m_files.size() && items.size() < limit; ++k) {
            Item item;
            item.index = k;
            if (!m_folders.WorkPath(m_files[k].path, m_files[k].origin, item.work))
                item.workError = errno ? errno : ENOENT;
            items.push_back(std::move(item));
        }
        // Worked on by several threads until the batch is full or a stop is asked for (a small
        // file's time goes to the file system's calls, which run in parallel, far more than to
        // the cipher); files are taken in order, so those worked on are always the first ones.
        std::atomic<size_t> next{first};
        auto work = [&](auto& engine) {
            while (!batch.Full() && !stop.Requested()) {
                const size_t k = next.fetch_add(1);
                if (k >= items.size()) return;
                stage(engine, items[k]);
            }
        };
        const size_t threads =
            m_plan.oneThread ? 1 : std::min(Platform::FileStepThreads(), items.size() - first);
        std::vector<std::thread> helpers;
        for (size_t t = 1; t < threads; ++t) {
            auto& engine = engineFor(t);
            try {
                helpers.emplace_back([&work, &engine] { work(engine); });
            } catch (const std::system_error&) {
                break;  // fewer threads, the same work
            }
        }
        work(engineFor(0));
        for (std::thread& h : helpers) h.join();
        items.resize(std::min(next.load(), items.size()));
        i = items.empty() ? i : items.back().index + 1;
        if (batch.Full() || items.size() >= limit || stop.Requested()) finish();
    }
    finish();
}

void BatchEngine::RunEncrypt(const StopRequest& stop, bool copies) {
    Security::CipherSettings settings;
    settings.LoadDefaults();
    // Outputs are made durable together, a batch at a time, before any plaintext goes.
    Security::DurableBatch batch;
    // The files of a batch are encrypted on several threads at once (StageSideBySide), each with
    // an engine of its own.
    EnginePool<Security::FileEncryptor> engines(
        [&](CFile* source) {
            auto e = std::make_unique<Security::FileEncryptor>(source, m_plan.obfuscateNames, m_plan.password.Str(),
                                                               settings);
            e->stageHook = m_plan.stageHook;
            e->stopCheck = [this] { return m_stop && m_stop->Requested(); };
            e->durableBatch = &batch;
            e->toDestination = copies;
            return e;
        },
        m_plan.progress);
    std::vector<Item> items;
    auto finish = [&] {
        // Stopped: what is not in place yet is removed, and its source stays. Copies finished
        // before the stop are kept (their sources were never touched): the front end packs
        // what it has or removes them as it sees fit.
        SettleEncryption(batch, items, stop.Requested() && !copies, copies);
        items.clear();
        m_folders.Release();
    };
    auto stage = [&](Security::FileEncryptor& own, Item& item) {
        std::unique_lock<std::mutex> large = engines.LargeFileTurn();
        struct stat st;
        bool known = false;
        if (!TakeInHand(item, large, stop, st, known)) return;
        CString earlier;
        struct stat read;
        if (!copies && EarlierRun::Encrypted(item.work, m_plan.password.Str(), earlier, read)) {
            // Encrypted by a run that was killed before the plaintext went: only that is left.
            item.result = 0;
            item.output = earlier;
            item.expected = CSecureDelete::Expected::Of(read);
            return;
        }
        Security::FileEncryptor* engine = large.owns_lock() ? engines.ForLargeFile() : &own;
        const CString destination = engine && copies ? CopyFolder(item.index) : CString();
        if (!engine || (copies && destination.empty())) {
            item.result = -15;
            return;
        }
        // A file of its own hint and cipher (put back after a stopped decryption), or the
        // plan's; an engine keyed for another is keyed again.
        const std::optional<FileKeying>* keying =
            item.index < m_plan.keying.size() && m_plan.keying[item.index] ? &m_plan.keying[item.index] : nullptr;
        const Security::CipherSettings& cipher = keying && (*keying)->cipher ? *(*keying)->cipher : settings;
        if (!engine->Settings().Equals(cipher)) engine->SetupKeys(cipher);
        item.result = ProcessOne(item.work, known ? &st : nullptr, -15, [&](CString& working) {
            CString hint = keying ? (*keying)->hint : m_plan.hint;
            int r = engine->ProcessFile(working, hint, false, destination);
            item.held = engine->heldIndex;
            item.output = working;
            return r;
        });
        if (item.result == kStoppedPartWay) {
            // Stopped part-way through a large file: its output went, its source stays.
            item.skipped = true;
            item.held = SIZE_MAX;
            return;
        }
        if (IsDone(OutcomeOfResult(item.result)))
            item.expected = CSecureDelete::Expected::Of(engine->OpenedSourceStatus());
    };
    StageSideBySide(
        stop, batch, items, [&](size_t n) -> Security::FileEncryptor& { return engines.ForThread(n); }, stage,
        finish);
}

void BatchEngine::SettleEncryption(Security::DurableBatch& batch, std::vector<Item>& items, bool undo, bool copies) {
    const std::vector<Security::DurableBatch::Placement> placed = Settle(batch, undo);
    std::vector<CSecureDelete::Target> targets;
    std::vector<Item*> shredding;
    std::vector<bool> undone(items.size(), false);
    for (size_t k = 0; k < items.size(); ++k) {
        Item& item = items[k];
        if (item.held != SIZE_MAX) {
            if (undo) {
                undone[k] = true;
                continue;
            }
            const auto& p = placed[item.held];
            if (p.error == 0) {
                item.output = p.path;
                item.placed = {p.device, p.inode};
            } else {
                item.result = ResultFromPlacementError(p.error);
            }
        }
        // The plaintext goes only once its encrypted file is durable in place, and only as it
        // was encrypted: not one written or saved over since.
        if (!copies && IsDone(OutcomeOfResult(item.result))) {
            targets.push_back({item.work, item.expected});
            shredding.push_back(&item);
        }
    }
    const std::vector<CSecureDelete::Outcome> shred = ShredTargets(targets);
    for (size_t k = 0; k < shredding.size(); ++k) {
        Item& item = *shredding[k];
        if (shred[k].kind == CSecureDelete::Outcome::Kept) item.shredFailure = shred[k].reason;
        // Stopped before its plaintext was touched: the encryption made in this batch is
        // taken back (while its name still holds it), and the file is as it was.
        else if (shred[k].kind == CSecureDelete::Outcome::Untouched && item.placed &&
                 Platform::RemoveIfAccepted(item.output, Platform::IsFile(item.placed->first, item.placed->second)) == 0)
            item.skipped = true;
        else if (shred[k].kind == CSecureDelete::Outcome::Untouched)
            item.shredFailure = "The run was stopped before the original was shredded.";
    }
    for (size_t k = 0; k < items.size(); ++k) {
        const Item& item = items[k];
        if (undone[k] || item.skipped) Finish(item, Outcome::Cancelled);
        else if (!IsDone(OutcomeOfResult(item.result)))
            Finish(item, Outcome::Failed, item.result, item.workError, FolderReason(item.workError));
        // The file is encrypted: the user must not take it for a failed encryption and make a
        // second encrypted copy by running again.
        else if (!item.shredFailure.empty())
            Finish(item, Outcome::SourceKept, -23, 0, item.shredFailure);
        else Finish(item, Outcome::Done, item.result);
    }
}

namespace {

// The outcomes of the engine that puts back a stopped run's items, handed to that run's
// engine item by item.
class UndoObserver : public BatchObserver {
public:
    explicit UndoObserver(std::function<void(const ItemResult&)> done) : m_done(std::move(done)) {}
    void ItemDone(const ItemResult& r) override { m_done(r); }

private:
    std::function<void(const ItemResult&)> m_done;
};

}  // namespace

void BatchEngine::Undone(const Finished& item, Outcome outcome, const CString& now, int code, int error,
                         const CString& reason) {
    ItemResult r;
    r.index = item.index;
    r.path = m_files[item.index].path;
    r.output = now;
    r.outcome = IsDone(outcome) ? Outcome::Done : Outcome::Failed;
    r.code = code;
    r.error = error;
    r.reason = reason;
    if (IsDone(outcome)) ++m_summary.undone;
    else ++m_summary.undoFailed;
    std::lock_guard<std::mutex> one(m_observing);
    m_observer.ItemUndone(r);
}

void BatchEngine::Undo() {
    const std::vector<Finished> finished = std::move(m_finished);
    m_finished.clear();
    m_observer.Undoing(finished.size());
    const Operation op = m_plan.operation;
    if (op == Operation::EncryptCopy || op == Operation::DecryptCopy) {
        // The copies go: an encrypted one is deleted, a decrypted one (plaintext) shredded.
        std::vector<CSecureDelete::Target> targets;
        std::vector<const Finished*> shredding;
        for (const Finished& f : finished) {
            if (op == Operation::DecryptCopy) {
                targets.push_back({f.output, std::nullopt});
                shredding.push_back(&f);
                continue;
            }
            const int err = f.placed ? Platform::RemoveIfAccepted(f.output, Platform::IsFile(f.placed->first, f.placed->second))
                                     : (::unlink(f.output.c_str()) == 0 ? 0 : errno);
            if (err == 0) Undone(f, Outcome::Done, CString());
            else Undone(f, Outcome::Failed, f.output, -23, err == ESTALE ? 0 : err);
        }
        const std::vector<CSecureDelete::Outcome> shred = ShredTargets(targets, false);
        for (size_t k = 0; k < shredding.size(); ++k) {
            if (shred[k].IsGone()) Undone(*shredding[k], Outcome::Done, CString());
            else Undone(*shredding[k], Outcome::Failed, shredding[k]->output, -23, 0, shred[k].reason);
        }
        return;
    }
    // In place: the opposite operation over what the run made, by an engine of its own, with
    // every guarantee of a run (durable batches, a plaintext shredded only as it was read). It
    // is not stopped by the stop that began it; a session's end stops it, each file then whole
    // under one form or the other.
    BatchPlan back;
    const bool decrypting = op == Operation::Encrypt;
    back.operation = decrypting ? Operation::Decrypt : Operation::Encrypt;
    back.password = m_plan.password.Clone();
    back.obfuscateNames = decrypting || (unsigned long)RegistrySettings::Instance().Obfuscate != 0;
    back.progress = m_plan.progress;
    back.stageHook = m_plan.stageHook;
    back.oneThread = m_plan.oneThread;
    for (const Finished& f : finished) {
        back.files.push_back(f.output);
        if (!decrypting) back.keying.push_back(f.keying);
    }
    UndoObserver observer([&](const ItemResult& r) {
        const Finished& f = finished[r.index];
        if (IsDone(r.outcome)) Undone(f, Outcome::Done, r.output);
        else if (r.outcome == Outcome::Cancelled)
            Undone(f, Outcome::Failed, f.output, 0, 0, "The program ended before the file was put back.");
        else Undone(f, Outcome::Failed, r.outcome == Outcome::SourceKept ? r.output : f.output, r.code, r.error, r.reason);
    });
    BatchEngine engine(back, observer);
    engine.Run();
}

CString BatchEngine::CopyFolder(size_t index) const {
    return m_plan.copyFolder ? m_plan.copyFolder(index, m_files[index].path) : m_plan.stagingFolder;
}

void BatchEngine::RunDecrypt(const StopRequest& stop, bool copies) {
    // Plaintexts are made durable together, a batch at a time, before any encrypted file goes.
    Security::DurableBatch batch;
    // Small files are decrypted side by side, each thread with an engine of its own; larger
    // ones one at a time through one more engine, which alone moves the bar.
    EnginePool<Security::FileDecryptor> engines(
        [&](CFile* source) {
            auto d = std::make_unique<Security::FileDecryptor>(source, m_plan.obfuscateNames, m_plan.password.Str());
            d->stageHook = m_plan.stageHook;
            d->stopCheck = [this] { return m_stop && m_stop->Requested(); };
            d->toDestination = copies;
            d->durableBatch = &batch;
            return d;
        },
        m_plan.progress);
    std::vector<Item> items;
    auto finish = [&] {
        // Stopped: what is not in place yet is removed (no plaintext copy of the batch in
        // flight stays either), and its encrypted file stays.
        const bool undo = stop.Requested();
        const std::vector<Security::DurableBatch::Placement> placed = Settle(batch, undo);
        for (Item& item : items) {
            if (item.skipped || (item.held != SIZE_MAX && undo)) {
                Finish(item, Outcome::Cancelled);
                continue;
            }
            if (item.held != SIZE_MAX && placed[item.held].error != 0)
                item.result = placed[item.held].error == ENAMETOOLONG ? -28 : 99;
            // -14: saved under a numbered name because the original name was taken; the
            // encrypted file is gone by then, so the file is done.
            const Outcome outcome = OutcomeOfResult(item.result);
            Finish(item, outcome, item.result, item.workError, FolderReason(item.workError));
        }
        items.clear();
        m_folders.Release();
    };
    auto stage = [&](Security::FileDecryptor& own, Item& item) {
        std::unique_lock<std::mutex> large = engines.LargeFileTurn();
        struct stat st;
        bool known = false;
        if (!TakeInHand(item, large, stop, st, known)) return;
        const CString destination = copies ? CopyFolder(item.index) : CString();
        CString earlier;
        struct stat read;
        if (copies && destination.empty()) {
            item.result = -15;
            return;
        }
        if (!copies && EarlierRun::Decrypted(item.work, m_plan.password.Str(), earlier, read)) {
            // Decrypted by a run that was killed before the encrypted file went.
            item.output = earlier;
            item.keying.hint = Security::StoredHint(item.work);
            try {
                item.keying.cipher = Security::ReadCipherSettings(item.work);
            } catch (const std::exception&) {
            }
            item.result = RemoveIfSame(item.work, read) ? 0 : 99;
            return;
        }
        Security::FileDecryptor* engine = large.owns_lock() ? engines.ForLargeFile() : &own;
        if (!engine) {
            item.result = -16;
            return;
        }
        item.result = ProcessOne(item.work, known ? &st : nullptr, -16, [&](CString& working) {
            CString hint;
            int r = engine->ProcessFile(working, hint, false, destination);
            item.held = engine->heldIndex;
            item.output = working;
            item.keying.hint = hint;
            if (IsDone(OutcomeOfResult(r))) item.keying.cipher = engine->Settings();
            return r;
        });
        if (item.result == kStoppedPartWay) {
            // Stopped part-way through a large file: its output went, its source stays.
            item.skipped = true;
            item.held = SIZE_MAX;
            return;
        }
    };
    StageSideBySide(
        stop, batch, items, [&](size_t n) -> Security::FileDecryptor& { return engines.ForThread(n); }, stage,
        finish);
}

void BatchEngine::RunShred(const StopRequest& stop) {
    std::vector<Item> items;
    // A batch at a time: every pass over all its files, one sync per pass.
    auto finish = [&] {
        if (stop.Requested()) {
            // Nothing of this batch is touched yet.
            for (const Item& item : items) Finish(item, Outcome::Cancelled);
            items.clear();
            m_folders.Release();
            return;
        }
        std::vector<CSecureDelete::Target> targets;
        std::vector<Item*> shredding;
        for (Item& item : items) {
            if (item.workError != 0) continue;
            // Refuses links, folders and special files, leaving them as they are; and a file
            // that is no longer the one listed (saved over, written to or replaced since).
            std::optional<CSecureDelete::Expected> pinned;
            if (m_files[item.index].pinned) {
                pinned = CSecureDelete::Expected::Of(m_files[item.index].listed);
                pinned->changedText = CSecureDelete::kNotListedText;
            }
            targets.push_back({item.work, pinned});
            shredding.push_back(&item);
        }
        const std::vector<CSecureDelete::Outcome> shred = ShredTargets(targets);
        for (size_t k = 0; k < shredding.size(); ++k) {
            if (shred[k].kind == CSecureDelete::Outcome::Kept) shredding[k]->shredFailure = shred[k].reason;
            else if (shred[k].kind == CSecureDelete::Outcome::Untouched) shredding[k]->skipped = true;
        }
        for (const Item& item : items) {
            if (item.workError != 0) Finish(item, Outcome::Failed, -23, item.workError, FolderReason(item.workError));
            else if (item.skipped) Finish(item, Outcome::Cancelled);
            else if (!item.shredFailure.empty()) Finish(item, Outcome::Failed, -23, 0, item.shredFailure);
            else Finish(item, Outcome::Done);
        }
        items.clear();
        m_folders.Release();
    };
    const size_t limit = BatchLimit();
    for (size_t i = 0; i < m_files.size() && !stop.Requested(); ++i) {
        Item item;
        item.index = i;
        if (!m_folders.WorkPath(m_files[i].path, m_files[i].origin, item.work))
            item.workError = errno ? errno : ENOENT;
        else {
            item.bytes = SizeOf(item.work);
            Started(i, item.bytes);
        }
        items.push_back(std::move(item));
        if (items.size() >= limit) finish();
    }
    finish();
}

void BatchEngine::RunRekey(const StopRequest& stop) {
    Security::CipherSettings settings;
    settings.LoadDefaults();
    // The new files are made durable together, a batch at a time, before any takes the place
    // of its old file. Each is complete before it is held, so a batch is placed even when the
    // run is stopped: every file is under one password or the other, never half-way.
    Security::DurableBatch batch;
    // Old and new password meet in memory only: no plaintext reaches the disk. Small files are
    // re-keyed on several threads side by side, each with an engine of its own; larger ones
    // one at a time by one more engine, the only one that moves the file bar.
    EnginePool<Security::FileRekeyer> engines(
        [&](CFile*) {
            auto r = std::make_unique<Security::FileRekeyer>(m_plan.oldPassword.Str(), m_plan.password.Str(),
                                                             m_plan.hint, settings);
            r->stageHook = m_plan.stageHook;
            r->stopCheck = [this] { return m_stop && m_stop->Requested(); };
            r->durableBatch = &batch;
            if (m_plan.rekeyRenames) r->SetNaming(m_plan.obfuscateNames, m_plan.hideExtensions);
            if (m_plan.rekeyChunkSize) r->chunkSize = m_plan.rekeyChunkSize;
            return r;
        },
        m_plan.progress);
    std::vector<Item> items;
    auto finish = [&] {
        const std::vector<Security::DurableBatch::Placement> placed = batch.PlaceAll();
        for (Item& item : items) {
            if (item.skipped) {
                Finish(item, Outcome::Cancelled);
            } else if (item.held == SIZE_MAX) {
                const Outcome outcome = OutcomeOfResult(item.result);
                if (IsDone(outcome)) Finish(item, outcome, item.result);
                else Finish(item, outcome, item.result, item.workError,
                            item.refusal.empty() ? FolderReason(item.workError) : item.refusal);
            } else if (placed[item.held].error == ESTALE && item.rekeyed) {
                // Saved over or given another name meanwhile: left as it is.
                Finish(item, Outcome::Failed, -15, 0, item.rekeyed->reason);
            } else if (placed[item.held].error != 0) {
                Finish(item, Outcome::Failed, ResultFromPlacementError(placed[item.held].error),
                       placed[item.held].error);
            } else if (item.rekeyed && item.rekeyed->code != 0) {
                Finish(item, Outcome::Failed, item.rekeyed->code, 0, item.rekeyed->reason);
            } else {
                item.output = placed[item.held].path;
                Finish(item, Outcome::Done);
            }
        }
        items.clear();
        m_folders.Release();
    };
    auto stage = [&](Security::FileRekeyer& own, Item& item) {
        std::unique_lock<std::mutex> large = engines.LargeFileTurn();
        struct stat st;
        bool known = false;
        if (!TakeInHand(item, large, stop, st, known)) return;
        Security::FileRekeyer* engine = large.owns_lock() ? engines.ForLargeFile() : &own;
        if (!engine) {
            item.result = -15;
            return;
        }
        // The file as the list found it: one replaced or swapped since is not the one chosen.
        const ScannedFile& listed = m_files[item.index];
        item.result = ProcessOne(item.work, known ? &st : nullptr, -15, [&](CString& working) {
            if (listed.pinned) engine->ExpectFile(listed.listed.st_dev, listed.listed.st_ino);
            const int code = engine->Rekey(working);
            item.held = engine->heldIndex;
            item.rekeyed = engine->heldResult;
            item.refusal = engine->Refusal();
            return code;
        });
        if (item.result == kStoppedPartWay) {
            // Stopped part-way through a large file: its output went, its source stays.
            item.skipped = true;
            item.held = SIZE_MAX;
            return;
        }
    };
    StageSideBySide(
        stop, batch, items, [&](size_t n) -> Security::FileRekeyer& { return engines.ForThread(n); }, stage, finish);
}

}  // namespace Tresora::Batch

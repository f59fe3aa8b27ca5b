/*
 * Runs a front end's list of paths through the batch engine and spreads the outcomes back over
 * that list. RunListed drops empty entries and folds repeated paths into one engine item,
 * remembering the places each item came from; the observer uses that table to turn engine indexes
 * back into places during the run. MakeEncryptedCopies builds on this by blanking the entries it
 * refuses and filling in their results afterwards. PreparePlan sets the settings shared by runs,
 * while RowOf and FailureText put a result into words.
 */
#include "app/operations/ListedRun.h"

#include <sys/stat.h>

#include <unordered_map>

#include "core/batch/BatchEngine.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/settings/RegistrySettings.h"
#include "core/util/FormatText.h"
#include "core/util/TresoraResult.h"

namespace Tresora::UI {

using Tresora::Batch::ItemResult;

namespace {

// Keeps references to the caller's callbacks and result lists, so it must not outlive the
// RunListed call that creates it.
class ListObserver : public Tresora::Batch::BatchObserver {
public:
    ListObserver(std::vector<std::vector<size_t>> places, const std::function<void(size_t)>& started,
                 ListedResults& results, ListedResults* undone, const std::function<void()>& undoing)
        : m_places(std::move(places)), m_started(started), m_results(results), m_undone(undone),
          m_undoing(undoing) {}
    void ItemStarted(size_t index, const CString&, int64_t) override {
        // front() needs a non-empty list: RunListed adds a list of places only together with its
        // first place.
        if (m_started) m_started(m_places[index].front());
    }
    void ItemDone(const ItemResult& item) override {
        // The copy keeps the engine's index; the place is told by the position in m_results alone.
        for (size_t k : m_places[item.index]) m_results[k] = item;
    }
    void Undoing(size_t) override {
        if (m_undoing) m_undoing();
    }
    void ItemUndone(const ItemResult& item) override {
        if (m_undone)
            for (size_t k : m_places[item.index]) (*m_undone)[k] = item;
    }

private:
    std::vector<std::vector<size_t>> m_places;
    const std::function<void(size_t)>& m_started;
    ListedResults& m_results;
    ListedResults* m_undone;
    const std::function<void()>& m_undoing;
};

// Sets no reason, so the row's text comes from the code. The index here is the place in the
// caller's list.
ItemResult FailedBefore(size_t k, const CString& path, int code) {
    ItemResult r;
    r.index = k;
    r.path = path;
    r.outcome = Tresora::Batch::Outcome::Failed;
    r.code = code;
    return r;
}

// The folder the user chose that the file at path was listed from, as its name tells it
// (see RunListed); empty for a file chosen on its own or a name that does not end path.
CString ChosenFolder(const CString& path, const CString& name) {
    const size_t slash = name.find('/');
    // The size check also keeps the subtraction and path[at - 1] below in range.
    if (slash == CString::npos || slash == 0 || path.size() <= name.size()) return CString();
    const size_t at = path.size() - name.size();
    // The name must start at a component boundary: "docs/x" ends "/mydocs/x" too, but 'y' stands
    // before it. For "/home/a/docs/sub/x.txt" and "docs/sub/x.txt", at is 8 and the result is
    // "/home/a/docs".
    if (path[at - 1] != '/' || path.compare(at, CString::npos, name) != 0) return CString();
    return path.substr(0, at) + name.substr(0, slash);
}

}  // namespace

void PreparePlan(Tresora::Batch::BatchPlan& plan, const Tresora::Platform::Secret& password, const CString& hint,
                 Tresora::UI::ProgressItem* progress, const Tresora::Security::FileCipher::StageHook& stageHook) {
    plan.password = password.Clone();
    plan.hint = hint;
    plan.obfuscateNames = (unsigned long)RegistrySettings::Instance().Obfuscate != 0;
    plan.progress = progress;
    plan.stageHook = stageHook;
}

CString FailureText(const ItemResult& result) {
    return result.reason.empty() ? CString(Tresora::Utils::CTresoraResult::getStringResult(result.code))
                                 : result.reason;
}

ItemRow RowOf(const ItemResult& result) {
    ItemRow row;
    switch (result.outcome) {
    case Tresora::Batch::Outcome::Done:
        row.done = true;
        if (result.code == -14) row.warning = Tresora::Utils::CTresoraResult::getStringResult(-14);
        break;
    case Tresora::Batch::Outcome::SourceKept:
        // Encrypted, but the plaintext is still there: not done, and its encrypted file stays.
        row.reason = FormatText("Encrypted to %s, but the original could not be shredded and stays: %s",
                                result.output.c_str(), result.reason.c_str());
        break;
    default: row.reason = FailureText(result); break;
    }
    return row;
}

Tresora::Batch::BatchSummary RunListed(Tresora::Batch::BatchPlan& plan, const std::vector<CString>& list,
                                       const Tresora::Batch::StopRequest& stop,
                                       const std::function<void(size_t)>& started, ListedResults& results,
                                       const std::vector<CString>& names, ListedResults* undone,
                                       const std::function<void()>& undoing) {
    // Sized before the run because the observer writes by place; empty entries and files not
    // reached stay nullopt.
    results.assign(list.size(), std::nullopt);
    if (undone) undone->assign(list.size(), std::nullopt);
    std::vector<std::vector<size_t>> places;
    std::unordered_map<CString, size_t> seen;
    plan.files.clear();
    plan.fileRoots.clear();
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k].empty()) continue;
        // The size before the push is the new item's index. A list of a, "", b, a gives files a, b
        // and places {0, 3}, {2}. For a repeated path the first place's name decides the root.
        auto [at, added] = seen.emplace(list[k], plan.files.size());
        if (added) {
            plan.files.push_back(list[k]);
            plan.fileRoots.push_back(k < names.size() ? ChosenFolder(list[k], names[k]) : CString());
            places.emplace_back();
        }
        places[at->second].push_back(k);
    }
    ListObserver observer(std::move(places), started, results, undone, undoing);
    Tresora::Batch::BatchEngine engine(plan, observer);
    return engine.Run(stop);
}

Tresora::Batch::BatchSummary MakeEncryptedCopies(TempCopyFolder& copies, Tresora::Batch::BatchPlan& plan,
                                                 const std::vector<CString>& paths,
                                                 const Tresora::Batch::StopRequest& stop,
                                                 const std::function<void(size_t)>& started,
                                                 ListedResults& results, const std::vector<CString>& names) {
    std::vector<CString> list = paths;
    std::vector<std::optional<ItemResult>> refused(paths.size());
    for (size_t k = 0; k < paths.size(); ++k) {
        struct stat st;
        // lstat does not follow links, so a link to a folder is not refused as a folder here.
        if (::lstat(paths[k].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) refused[k] = FailedBefore(k, paths[k], -9);
        else if (Tresora::Security::HasTrailerTag(paths[k])) refused[k] = FailedBefore(k, paths[k], -3);
        // Blanked, not erased, so that places still line up with paths, names and results.
        if (refused[k]) list[k].clear();
    }
    plan.operation = Tresora::Batch::Operation::EncryptCopy;
    // The plan keeps this reference to copies after the return, so it must not be run again once
    // copies is gone.
    plan.copyFolder = [&copies](size_t index, const CString&) { return copies.ItemFolder(index); };
    const Tresora::Batch::BatchSummary summary = RunListed(plan, list, stop, started, results, names);
    // Must follow the run, since RunListed resets results. The summary comes from the engine alone
    // and does not count these refusals.
    for (size_t k = 0; k < paths.size(); ++k)
        if (refused[k]) results[k] = refused[k];
    return summary;
}

}  // namespace Tresora::UI

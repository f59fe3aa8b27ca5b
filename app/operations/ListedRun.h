#pragma once
// The windows' side of a batch-engine run: a front end's list of paths (rows in its order,
// which may name a file twice) run through the engine, each place of the list getting the
// result of its file; and the encrypted copies a container is packed from, made the same way.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "app/operations/TempCopyFolder.h"
#include "core/batch/BatchOutcome.h"
#include "core/batch/BatchPlan.h"
#include "core/engine/FileCipher.h"
#include "platform/Secret.h"
#include "platform/CString.h"

namespace Tresora::UI {

using ListedResults = std::vector<std::optional<Tresora::Batch::ItemResult>>;

// The parts of a batch plan every window's run shares: the password, the hint, the setting of
// made-up names, the file bar and the stage hook.
void PreparePlan(Tresora::Batch::BatchPlan& plan, const Tresora::Platform::Secret& password, const CString& hint,
                 Tresora::UI::ProgressItem* progress, const Tresora::Security::FileCipher::StageHook& stageHook);

// Runs plan over list (plan.files is filled here; an empty entry is no item): started(k) when
// the file at place k is taken in hand (a file listed twice: its first place), on the thread
// of the engine's choosing, one call at a time; results gets one entry per place (none: not
// reached). A file listed twice is worked on once. names, when given, holds the name of each
// place as a folder's expansion gives it (CSADirRead::buildWorkDirectorys: the chosen
// folder's own name, then the path below it): such a file is reached from the folder the
// user chose, never through a folder below it swapped for a link meanwhile. undone, when
// given, gets at each place what putting its file back after a stop did (plan.undoOnStop);
// undoing is called, on the engine's thread, as that begins.
Tresora::Batch::BatchSummary RunListed(Tresora::Batch::BatchPlan& plan, const std::vector<CString>& list,
                                       const Tresora::Batch::StopRequest& stop,
                                       const std::function<void(size_t)>& started, ListedResults& results,
                                       const std::vector<CString>& names = {}, ListedResults* undone = nullptr,
                                       const std::function<void()>& undoing = {});

// What a window's report row says of a failed item: the engine's own reason, else the text of
// its result code.
CString FailureText(const Tresora::Batch::ItemResult& result);

// The report row of an item the engine reached and did not cancel, as every window words it.
struct ItemRow {
    bool done = false;
    CString reason;   // why it failed: an encrypted file whose original stays, else FailureText
    CString warning;  // what a done item warns of (a name taken meanwhile: a numbered name)
};
ItemRow RowOf(const Tresora::Batch::ItemResult& result);

// Encrypted copies of the files at paths for a container, each in its own sub-folder of copies
// so that it keeps the name it would take beside its source (plan: password, hint, names,
// progress; the rest is set here). A folder fails with -9 and a file that already is encrypted
// with -3, neither handed to the engine; the sources stay as they are. names: as RunListed.
Tresora::Batch::BatchSummary MakeEncryptedCopies(TempCopyFolder& copies, Tresora::Batch::BatchPlan& plan,
                                                 const std::vector<CString>& paths,
                                                 const Tresora::Batch::StopRequest& stop,
                                                 const std::function<void(size_t)>& started,
                                                 ListedResults& results, const std::vector<CString>& names = {});

}  // namespace Tresora::UI

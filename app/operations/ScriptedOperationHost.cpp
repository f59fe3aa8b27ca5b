/*
 * Plays the user, the account and the library for an operation, working from public fields instead
 * of windows. Calls are recorded before the scripted result is looked at, so refused dialogs and
 * failed password changes show up in the records too. Account and library changes are written back
 * to the same fields, so later queries of the host see them.
 */
#include "app/operations/ScriptedOperationHost.h"
#include "platform/PathParts.h"

#include <algorithm>

namespace Tresora::UI {

std::vector<OperationItem> ScriptedOperationHost::Items(bool selectedOnly) {
    if (!selectedOnly) return items;
    std::vector<size_t> order = selected;
    std::sort(order.begin(), order.end());  // list order, whatever order they were selected in
    std::vector<OperationItem> out;
    // Indexes past the end are skipped: with 4 items, a selection of {3, 0, 9} gives items 0 and
    // 3. An index selected twice gives its item twice.
    for (size_t i : order)
        if (i < items.size()) out.push_back(items[i]);
    return out;
}

bool ScriptedOperationHost::CancelRequested() {
    // The count goes up before the callback, which therefore sees the number of the current check.
    // With cancelAfter at 3, checks 1 and 2 answer false, and the third and later ones true.
    ++cancelChecks;
    if (onCancelCheck) onCancelCheck();
    return cancelAfter > 0 && cancelChecks >= cancelAfter;
}

Tresora::Platform::PromptAnswer ScriptedOperationHost::Ask(const CString& text, Tresora::Platform::PromptIcon,
                                                           Tresora::Platform::PromptButtons) {
    questions.push_back(text);
    if (answers.empty()) return Tresora::Platform::PromptAnswer::Yes;
    auto a = answers.front();
    answers.pop_front();
    return a;
}

bool ScriptedOperationHost::ShowDialog(OperationDialog dialog, int mode, bool askPassword, DialogAnswer& answer) {
    dialogs.push_back({dialog, mode, askPassword});
    if (!dialogResult) return false;
    // An empty scripted path keeps the one the caller proposed in answer.
    if (!dialogAnswer.path.empty()) answer.path = dialogAnswer.path;
    if (askPassword) answer.password.Assign(dialogAnswer.password), answer.hint = dialogAnswer.hint;
    return true;
}

bool ScriptedOperationHost::GetChangePasswordDetails(int, Tresora::Platform::Secret& password, CString& hint,
                                                     Tresora::Platform::Secret& old) {
    // A refusal leaves all three outputs as the caller passed them.
    if (!changeResult) return false;
    password.Assign(newPassword), hint = newHint, old.Assign(oldPassword);
    return true;
}

bool ScriptedOperationHost::ChangeMasterPassword(const CString& password, const CString& hint) {
    accountChanges.push_back({password, hint});
    // The stored password and hint change only on success, so after a refusal MasterPassword still
    // gives the old one.
    if (!accountResult) return false;
    masterPassword = password, masterHint = hint;
    return true;
}

bool ScriptedOperationHost::ChangeNotesPassword(const CString& oldPassword, const CString& newPassword) {
    notesChanges.push_back({oldPassword, newPassword});
    if (notesResults.empty()) return true;
    const bool ok = notesResults.front();
    notesResults.erase(notesResults.begin());
    return ok;
}

void ScriptedOperationHost::FinishNotesPasswordChange(bool adopted) {
    notesFinishes.push_back(adopted);
}

void ScriptedOperationHost::UpdateLibraryItem(const CString& oldPath, const CString& newPath,
                                              const CString& folderKey) {
    updates.push_back({oldPath, newPath, folderKey});
    for (auto& item : items) {
        // Path and folder key must both match, since the same file can be listed under two
        // folders. Entries are replaced in place, so the indexes in selected still point to the
        // same items.
        if (item.path != oldPath || item.folderKey != folderKey) continue;
        // Rebuilding the item keeps fileName and folder in step with the new path, while the
        // library name stays.
        item = MakeItem(newPath, item.name, folderKey);
    }
    for (auto& entry : libraryEntries)
        if (entry.path == oldPath && entry.folderKey == folderKey) entry.path = newPath;
}

void ScriptedOperationHost::ShowSummary(const ReportSummary& s, const CString& openPath) {
    summaries.push_back({s.message, s.resultClass, s.extraText, s.kind, s.page, openPath});
}

OperationItem ScriptedOperationHost::MakeItem(const CString& path, const CString& name, const CString& folderKey) {
    OperationItem item;
    item.path = path;
    item.fileName = Platform::FileNameOf(path);
    item.folder = Platform::FolderOf(path);
    item.name = name;
    item.folderKey = folderKey;
    return item;
}

}  // namespace Tresora::UI

#include "app/library/LibraryDocument.h"

#include "app/library/LibraryController.h"
#include "core/shred/ShredSessionList.h"
#include "platform/Prompt.h"

namespace Tresora::UI {

using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

void LibraryDocument::JoinShredResume() {
    if (m_shredResume.joinable()) m_shredResume.join();
}

void LibraryDocument::StartShredResume() {
    JoinShredResume();
    m_shredResume = std::thread([] {
        ShredSessionList sessions;
        sessions.ResumePending();
    });
}

void LibraryDocument::ReloadLibrary() {
    StartShredResume();
    ReadLibrary(m_libraryPath);
}

void LibraryDocument::ClearLibrary() {
    m_view.m_librarySize = 0;
    m_view.m_s.list->SetRowCount(0);
    m_view.m_model.ClearFiles();
    m_view.m_model.ClearLibrary();
    m_view.RefreshList();
    m_view.m_modified = true;
}

void LibraryDocument::ReadLibrary(const CString& path) {
    BusyScope busy(m_view);
    m_view.m_s.frame->ShowProgress(true, false, false);
    ClearLibrary();
    m_view.m_s.frame->SetProgressPos(0);
    m_view.m_s.list->FreezeRows(true);
    m_view.m_s.frame->SetStatusLabel("Loading Project...");
    LibraryPersistence::LoadResult result = m_view.m_s.store->Load(path, m_view.m_model);
    m_saveBlocked = result.status == LibraryPersistence::LoadStatus::Unreadable;
    m_loadRan = true;

    m_view.m_model.UpdateFavourites();
    CString key = m_view.m_s.frame->GetSelectedFolderKey();
    if (key.empty() || (!m_view.IsSpecialFolderKey(key) && !m_view.m_s.frame->HasFolder(key)))
        key = kDocumentsFolderKey;
    m_view.m_currentKey = key;
    m_view.UpdateAllFolderCounts();
    m_view.ShowCurrentFolder();
    m_view.m_s.list->FreezeRows(false);
    m_view.RefreshList();
    m_view.m_modified = false;

    if (!result.message.empty())
        ShowPrompt(result.message, kMessageTitle, PromptIcon::Error, PromptButtons::Ok);
    if (result.status == LibraryPersistence::LoadStatus::Loaded ||
        result.status == LibraryPersistence::LoadStatus::Damaged) {
        if (!result.missing.empty()) {
            std::vector<ReportRow> rows;
            for (const CString& missing : result.missing)
                rows.push_back({missing, "Missing file", "Fail", true});
            m_view.m_s.shell->ShowSummary(13, 2,
                                   std::to_string(result.missing.size()) +
                                       " files are missing from your computer and have not "
                                       "been added to your library.",
                                   result.extraText, rows);
            SaveLibrary(path);
        }
        m_libraryLoaded = true;
    }
    m_view.m_s.frame->ShowProgress(false, false, false);
}

bool LibraryDocument::SaveLibrary(const CString& path) {
    // A library that could not be read is never overwritten by what this session holds.
    if (m_saveBlocked) return false;
    if (!m_view.m_s.store->Save(path, m_view.m_model)) {
        ShowPrompt("Failed to save project", kMessageTitle, PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    m_view.m_modified = false;
    return true;
}

void LibraryDocument::SaveOnExit() {
    JoinShredResume();
    if (!LibraryWritable()) return;
    SaveLibrary(m_libraryPath);
    m_view.m_s.store->AutoBackup();
}

}  // namespace Tresora::UI

/*
 * Loads the library file into the controller's model in two stages and saves it back. ReadLibrary
 * fills the model and shows the rows, then has the store check the files, on a worker thread when
 * the frame can post tasks. FinishLoad joins that worker and runs EndLoad, which reports missing
 * files and leaves the busy state. ClearLibrary, SaveOnExit and a new load call FinishLoad first,
 * so a check ends before the model is emptied or saved. A second worker resumes pending shred
 * sessions and captures nothing of the document.
 */
#include "app/library/LibraryDocument.h"

#include "app/library/LibraryController.h"
#include "core/shred/ShredSessionList.h"
#include "platform/Prompt.h"

namespace Tresora::UI {

using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

LibraryDocument::LibraryDocument(LibraryController& view, CString libraryPath)
    : m_view(view), m_libraryPath(std::move(libraryPath)) {}

LibraryDocument::~LibraryDocument() {
    // The view goes with it: its busy state and the results of a check no longer matter.
    m_alive.reset();
    if (m_check.joinable()) m_check.join();
    JoinShredResume();
}

void LibraryDocument::JoinShredResume() {
    if (m_shredResume.joinable()) m_shredResume.join();
}

// Assigning to a std::thread that is still joinable terminates the program, so the earlier worker
// is joined first. A second reload therefore waits for the sessions of the first.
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
    FinishLoad();
    m_view.m_librarySize = 0;
    m_view.m_s.list->SetRowCount(0);
    m_view.m_model.ClearFiles();
    m_view.m_model.ClearLibrary();
    m_view.RefreshList();
    m_view.m_modified = true;
}

void LibraryDocument::ReadLibrary(const CString& path) {
    FinishLoad();  // a load whose files are still being looked at ends first
    BusyScope busy(m_view);
    m_view.m_s.frame->ShowProgress(true, false, false);
    ClearLibrary();
    m_view.m_s.frame->SetProgressPos(0);
    m_view.m_s.list->FreezeRows(true);
    m_view.m_s.frame->SetStatusLabel("Loading Project...");
    const LibraryPersistence::LoadStatus status = m_view.m_s.store->BeginLoad(path, m_view.m_model);
    // Set anew by each load: Unreadable blocks saving, and a later load with another status lifts
    // the block.
    m_saveBlocked = status == LibraryPersistence::LoadStatus::Unreadable;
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
    // ClearLibrary marks the library modified, so the mark is taken back only after the model is
    // filled.
    m_view.m_modified = false;

    m_loadPath = path;
    m_checking = true;
    // The BusyScope above ends when this function returns, so the busy state is entered separately
    // here and left in EndLoad.
    m_view.EnterBusy();  // until the end of the load
    LibraryFrame* frame = m_view.m_s.frame;
    LibraryPersistence* store = m_view.m_s.store;
    if (!frame->PostsTasks()) {
        store->CheckFiles();
        EndLoad();
        return;
    }
    // The rows are there; the files are looked at beside the window.
    const uint64_t number = ++m_loadNumber;
    m_check = std::thread([this, frame, store, number, alive = std::weak_ptr<int>(m_alive)] {
        store->CheckFiles();
        // If load 2 starts before load 1's task runs, the task carries 1 while m_loadNumber is 2
        // and does nothing; otherwise it would join load 2's check and hold up the window.
        frame->PostTask([this, number, alive] {
            if (alive.lock() && number == m_loadNumber) FinishLoad();
        });
    });
}

void LibraryDocument::FinishLoad() {
    if (m_check.joinable()) m_check.join();
    if (m_checking) EndLoad();
}

void LibraryDocument::EndLoad() {
    LibraryPersistence::LoadResult result = m_view.m_s.store->EndLoad(m_view.m_model);
    m_view.RefreshCounts();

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
            // Written to the path this load read, which need not be m_libraryPath.
            SaveLibrary(m_loadPath);
        }
        m_libraryLoaded = true;
    }
    m_view.m_s.frame->ShowProgress(false, false, false);
    m_checking = false;
    m_view.LeaveBusy();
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
    FinishLoad();
    JoinShredResume();
    // If no load ran, the model says nothing about the file, and saving it would replace the
    // file's entries.
    if (!LibraryWritable()) return;
    SaveLibrary(m_libraryPath);
    m_view.m_s.store->AutoBackup();
}

}  // namespace Tresora::UI

/*
 * Runs the commands that act on the selected rows and keeps the busy state around them. The
 * operation commands funnel into RunOperation, which checks the request, snapshots the items,
 * hands them to the runner and then saves the library and refreshes the list. Opening a file takes
 * its own path through the launcher or the desktop and records encrypted files as open. Everything
 * outside is reached through the pointers in m_s, so Attach has to come before any command. The
 * busy depth and the cancel flag are shared by all of this and by the friend classes.
 */
#include "app/library/LibraryController.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/PathParts.h"
#include "platform/Prompt.h"
#include "app/library/LibraryViewDetail.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/settings/RegistrySettings.h"
#include "core/util/FormatFileSize.h"
#include "platform/FileLockProbe.h"

namespace Tresora::UI {

using LibraryViewDetail::FileNameOf;
using LibraryViewDetail::FolderOf;
using LibraryViewDetail::IsKey;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

namespace {
using Platform::FileNameOf;
using Platform::FolderOf;

// 2 to the power 32 bytes. The comparison is inclusive: a selection of exactly 4294967296 bytes
// passes, one of 4294967297 is refused.
constexpr uint64_t kSelfExtractorLimit = 4294967296ull;

// "%m/%d/%Y %H:%M:%S" of local time, the same in every locale.
CString FormatOpenedTime(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900, so tm_mon 0 and tm_year 125 print as month 01
    // and year 2025.
    snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
             tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace

// The phrases complete the sentence "Please select the files you would like to ... and try again",
// so they have to read as verbs there.
CString OperationWord(int kind) {
    switch (kind) {
        case OpEncrypt: return "encrypt";
        case OpDecrypt: return "decrypt";
        case OpSelfExtractor: return "add to your self-extractor";
        case OpZip: return "add to your zip file";
        case OpEmail: return "add to your email";
        case OpShred: return "permanently destroy ";
        case OpEncryptToFolder: return "encrypt and send";
        case OpDecryptToFolder: return "decrypt and send";
        default: return "process";
    }
}

// ---- Busy scopes ----

BusyScope::BusyScope(LibraryController& controller) : m_controller(controller) {
    m_controller.EnterBusy();
}

BusyScope::~BusyScope() { m_controller.LeaveBusy(); }

void LibraryController::EnterBusy() {
    // The old depth is tested: going from 0 to 1 disables the interface and stops the timer, going
    // from 1 to 2 only counts.
    if (m_busyDepth++ > 0) return;
    m_s.frame->EnableInterface(false);
    m_s.timer->Stop();
}

void LibraryController::LeaveBusy() {
    // The new depth is tested, so an inner scope ending (2 to 1) leaves the interface disabled.
    // Each EnterBusy needs exactly one LeaveBusy, which BusyScope pairs up.
    if (--m_busyDepth > 0) return;
    m_s.frame->EnableInterface(true);
    m_s.timer->Restart();
}

// Independent of the busy depth: this display neither counts as a scope nor makes IsBusy true.
void LibraryController::BusyDisplayOn(const CString& label) { m_s.frame->StartBusy(label); }

void LibraryController::BusyDisplayOff() { m_s.frame->StopBusy(); }

// ---- Construction ----

LibraryController::LibraryController(CString libraryPath)
    : m_list(*this), m_edit(*this), m_document(*this, std::move(libraryPath)) {}

LibraryController::~LibraryController() = default;

// Copies raw pointers only, so the objects behind them must outlive their use here.
void LibraryController::Attach(const Seams& seams) { m_s = seams; }

void LibraryController::Message(const CString& text) {
    ShowPrompt(text, kMessageTitle, PromptIcon::Information, PromptButtons::Ok);
}

// The documents and cloud provider keys are not special in this sense and give false.
bool LibraryController::IsSpecialFolderKey(const CString& key) {
    return IsKey(key, kHomeFolderKey) || IsKey(key, kFavouritesFolderKey);
}

// ---- Dispatcher and commands on the selection ----

void LibraryController::RunOperation(int kind, bool selectedOnly, const CString& destination,
                                     bool refreshCloud) {
    if (IsBusy()) return;
    if (m_s.list->RowCount() == 0 && kind == OpChangePassword) return;
    if (selectedOnly && m_s.list->SelectedRowCount() == 0) {
        Message("No files selected.\n\nPlease select the files you would like to " +
                OperationWord(kind) + " and try again.");
        return;
    }
    // Kinds outside the range are dropped without a message. So is OpShred, which has its own
    // command, ShredSelectedFiles.
    if (kind < OpEncrypt || kind > OpChangeMasterAndFiles || kind == OpShred) return;

    OperationRequest request;
    request.kind = kind;
    request.selectedOnly = selectedOnly;
    if (kind == OpEncryptToFolder || kind == OpDecryptToFolder) {
        request.destination = destination;
        request.sendTo = true;
    }
    request.attachment = kind == OpEmail;
    if (kind == OpChangeMasterPassword) request.mode = eChangeMasterPassword;
    if (kind == OpChangeMasterAndFiles) request.mode = eChangeMasterAndAllFiles;

    // Cleared before the run, so that a cancel confirmed earlier does not stop this one.
    m_cancel = false;
    // Shared by the normal and the failing path: a run that throws midway may already have changed
    // entries, so the library is saved and the list redrawn either way.
    auto finish = [&] {
        if (refreshCloud) m_s.frame->RefreshCloudFolders(false);
        SaveLibrary(LibraryPath());
        RefreshList();
        m_cancel = false;
    };
    try {
        // Lives inside the try block, so it has ended before finish runs on either path, and the
        // snapshot below is taken while user commands are already refused.
        BusyScope busy(*this);
        request.items = ItemSnapshot(selectedOnly);
        m_s.runner->Run(request);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void LibraryController::EncryptToFolder(const CString& folder) {
    RunOperation(OpEncryptToFolder, true, folder, true);
}

void LibraryController::DecryptToFolder(const CString& folder) {
    RunOperation(OpDecryptToFolder, true, folder, true);
}

uint64_t LibraryController::GetSelectionSize() {
    uint64_t total = 0;
    for (long row : m_s.list->SelectedRows()) {
        struct stat st;
        CString path = GetItemPath(row);
        // A file that cannot be read by stat adds nothing: one of 3000 bytes and a missing one
        // total 3000.
        if (!path.empty() && ::stat(path.c_str(), &st) == 0) total += uint64_t(st.st_size);
    }
    return total;
}

void LibraryController::RunSelfExtractingKind(int kind) {
    if (IsBusy()) return;
    uint64_t size = GetSelectionSize();
    if (size <= kSelfExtractorLimit) {
        RunOperation(kind, true, CString(), false);
        return;
    }
    // An e-mail's attachment is a self-extracting file too: the same limit and text.
    ShowPrompt("Due to limitations of your operating systems file system, Self-extracting files "
               "cannot be larger than 4 gigabytes (current size: " + FormatFileSize(size) +
               ").\n\nHint: You can work around this issue by splitting your data into several "
               "Self-extracting files.",
               kMessageTitle, PromptIcon::Exclamation, PromptButtons::Ok);
}

void LibraryController::EmailSelectedFiles() { RunSelfExtractingKind(OpEmail); }

void LibraryController::CreateSelfExtractor() { RunSelfExtractingKind(OpSelfExtractor); }

void LibraryController::ChangeLibraryPassword() {
    bool sso = static_cast<unsigned long>(RegistrySettings::Instance().singleSignOn) != 0;
    // With single sign-on the files are changed along with the master password. The false asks for
    // every listed row, whatever is selected.
    RunOperation(sso ? OpChangeMasterAndFiles : OpChangeMasterPassword, false, CString(), false);
}

void LibraryController::CancelOperation() {
    // Once cancelling is confirmed, further requests ask nothing until RunOperation clears the
    // flag.
    if (m_cancel) return;
    if (ShowPrompt("Are you sure you want to cancel?", kMessageTitle, PromptIcon::Question,
                   PromptButtons::YesNo) == PromptAnswer::Yes)
        m_cancel = true;
}

bool LibraryController::IsSelectedFileEncrypted() {
    CString path = GetSelectedFilePath();
    return !path.empty() && Tresora::Security::IsEncryptedFile(path, false);
}

void LibraryController::OpenSelectedFile() {
    if (IsBusy()) return;
    auto rows = m_s.list->SelectedRows();
    if (rows.empty()) return;
    const auto* e = ShownEntry(rows.front());
    if (!e) return;
    // A copy, so the steps below do not depend on e still pointing at a live entry.
    const CString path = e->path;
    const CString launcherPath = m_s.launcher->GetLauncherPath();
    const bool encrypted = IsSelectedFileEncrypted();
    const bool sso = static_cast<unsigned long>(RegistrySettings::Instance().singleSignOn) != 0;

    // All four conditions are needed for the launcher; if one fails, the file goes to the
    // desktop's default program below.
    if (!launcherPath.empty() && sso && m_s.shell->HasMasterPassword() && encrypted) {
        if (Tresora::Platform::IsFileLockedForEditing(path)) {
            Message(path + " is locked for editing and cannot be opened.");
            return;
        }
        const Tresora::Platform::Secret password = m_s.shell->GetMasterPassword();
        const bool started = m_s.launcher->Start(launcherPath, path, password.Str());
        if (!started) {
            Message(FileNameOf(path) + " could not be opened: the launcher did not start.");
            return;
        }
        // Recorded only after the launcher has started, so a failed start leaves no entry in the
        // open files.
        m_openFiles.Add({path, FormatOpenedTime(m_s.clock->Now())});
        return;
    }
    if (Tresora::Platform::IsFileLockedForEditing(path)) {
        Message(FileNameOf(path) + " is locked for editing and cannot be opened.");
        return;
    }
    if (!m_s.desktop->OpenDefault(path)) {
        Message(FileNameOf(path) + " could not be opened: the program for it did not start.");
        return;
    }
    // A plain file opens the same way but is not recorded.
    if (encrypted) m_openFiles.Add({path, FormatOpenedTime(m_s.clock->Now())});
}

void LibraryController::ShowOriginalFilename() {
    CString path = GetSelectedFilePath();
    const Tresora::Platform::Secret password = m_s.shell->GetMasterPassword();
    CString name;
    // Without a selection the path is empty, the lookup is skipped and the failure text is shown.
    const bool ok = !path.empty() && Tresora::Security::GetOriginalFileName(password.Str(), path, name);
    Message(ok ? "Original filename = " + name : CString("Could not retrieve original filename "));
}

void LibraryController::ShowFileProperties() {
    CString path = GetSelectedFilePath();
    m_s.shell->ShowFileProperties(FolderOf(path), FileNameOf(path));
}

// The leading :: selects the global function; without it this method would call itself endlessly.
CString LibraryController::FormatFileSize(uint64_t size) { return ::FormatFileSize(size); }

// ---- List events ----

void LibraryController::OnListDblClk() {
    if (IsBusy()) return;
    // With several rows selected a double click opens nothing.
    if (m_s.list->SelectedRowCount() == 1) OpenSelectedFile();
}

void LibraryController::OnNoticeTimer() {
    // The flag is checked when the timer fires; if it is still false then, this call shows
    // nothing.
    if (m_newVersion->load()) m_s.frame->ShowNewVersionButton();
}

}  // namespace Tresora::UI

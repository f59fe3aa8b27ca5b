#include "app/library/LibraryController.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <string_view>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "platform/Prompt.h"
#include "core/batch/BatchEngine.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/progress/PumpWaitingMessages.h"
#include "core/settings/RegistrySettings.h"
#include "core/shred/CSecureDelete.h"
#include "core/shred/ShredSessionList.h"
#include "core/util/ElapsedTime.h"
#include "core/util/FormatFileSize.h"
#include "platform/FileLockProbe.h"

namespace Tresora::UI {

using Tresora::Platform::EqualsNoCase;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

namespace {

constexpr const char* kCantAddHere = "You can\u2019t add files to this folder.";
constexpr const char* kCantAddToCloud =
    "You cannot add files to \u2018Cloud\u2019 folders.\n\nTo add a files to your cloud folder:\n"
    "1) Open your Cloud folder\n2) Add the required files or folders\n3) Click the Cloud "
    "refresh button on the library toolbar.";
constexpr const char* kCantDragToCloud =
    "You cannot drag files to \u2018Cloud\u2019 folders. To add a file to this folder:\n\n1) "
    "Navigate to the correct location on your computer\n2) Add the file. Your cloud folder "
    "will now be updated with the new files";
constexpr const char* kCantDeleteCloud =
    "You cannot delete cloud files from your library. To delete a cloud file:\n\n1) Navigate "
    "to the correct location on your computer and delete the file\n2) Click the cloud "
    "\u2018Refresh\u2019 button to update your library";

constexpr uint64_t kSelfExtractorLimit = 4294967296ull;
constexpr int kShredHelpTopic = 9;

CString FileNameOf(const CString& path) {
    size_t slash = path.rfind('/');
    return slash == CString::npos ? path : path.substr(slash + 1);
}

CString FolderOf(const CString& path) {
    size_t slash = path.rfind('/');
    return slash == CString::npos ? CString() : path.substr(0, slash);
}

// "%m/%d/%Y %H:%M:%S" of local time, the same in every locale.
CString FormatOpenedTime(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
             tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

CString Plural(int n) { return n >= 2 ? "s" : ""; }

bool IsKey(const CString& key, const char* special) { return EqualsNoCase(key, special); }

// a before b, ignoring ASCII case; without allocating, as sorting calls it a million times.
bool LessNoCase(std::string_view a, std::string_view b) {
    static const auto fold = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) t[size_t(c)] = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        return t;
    }();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = fold[(unsigned char)a[i]], y = fold[(unsigned char)b[i]];
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

}  // namespace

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
    if (m_busyDepth++ > 0) return;
    m_s.frame->EnableInterface(false);
    m_s.timer->Stop();
}

void LibraryController::LeaveBusy() {
    if (--m_busyDepth > 0) return;
    m_s.frame->EnableInterface(true);
    m_s.timer->Restart();
}

void LibraryController::BusyDisplayOn(const CString& label) { m_s.frame->StartBusy(label); }

void LibraryController::BusyDisplayOff() { m_s.frame->StopBusy(); }

// ---- Construction ----

LibraryController::LibraryController(CString libraryPath)
    : m_libraryPath(std::move(libraryPath)) {}

LibraryController::~LibraryController() { JoinShredResume(); }

void LibraryController::Attach(const Seams& seams) { m_s = seams; }

void LibraryController::Message(const CString& text) {
    ShowPrompt(text, kMessageTitle, PromptIcon::Information, PromptButtons::Ok);
}

// ---- Rows ----

bool LibraryController::IsSpecialFolderKey(const CString& key) {
    return IsKey(key, kHomeFolderKey) || IsKey(key, kFavouritesFolderKey);
}

const CSADirRead::FileList& LibraryController::FolderEntries(const CString& key) {
    if (IsKey(key, kFavouritesFolderKey)) return m_model.Favourites();
    if (IsKey(key, kHomeFolderKey)) return m_model.Files();
    return m_model.Library()[key];
}

const CSADirRead::FileList& LibraryController::ShownList() {
    if (m_s.header && m_s.header->FilterActive()) return m_model.LibraryWithFilter();
    return FolderEntries(m_currentKey);
}

const CSADirRead::CSAFileEntry* LibraryController::ShownEntry(long row) {
    const auto& shown = ShownList();
    if (row < 0 || size_t(row) >= shown.size()) return nullptr;
    return &shown[size_t(row)];
}

CString LibraryController::GetItemPath(long row) {
    const auto* e = ShownEntry(row);
    return e ? e->path : CString();
}

CString LibraryController::GetItemKey(long row) {
    const auto* e = ShownEntry(row);
    return e ? e->folderKey : CString();
}

CString LibraryController::GetSelectedFilePath() {
    auto rows = m_s.list->SelectedRows();
    return rows.empty() ? CString() : GetItemPath(rows.front());
}

std::vector<LibraryItem> LibraryController::ItemSnapshot(bool selectedOnly) {
    std::vector<long> rows;
    if (selectedOnly) {
        rows = m_s.list->SelectedRows();
    } else {
        rows.resize(ShownList().size());
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = long(i);
    }
    std::vector<LibraryItem> items;
    items.reserve(rows.size());
    for (long row : rows) {
        const auto* e = ShownEntry(row);
        if (!e) continue;
        items.push_back({e->path, FileNameOf(e->path), FolderOf(e->path), e->name, e->folderKey});
    }
    return items;
}

// ---- Display ----

void LibraryController::UpdateItemCount(const CString& key) {
    const bool filter = m_s.header->FilterActive();
    m_s.list->SetRowCount(filter ? m_model.LibraryWithFilter().size() : FolderEntries(key).size());
}

void LibraryController::RefreshCounts() {
    UpdateAllFolderCounts();
    UpdateItemCount(m_currentKey);
    RefreshList();
}

void LibraryController::RefreshList() {
    m_s.frame->SetStatusPane(0, "Files (" + std::to_string(m_model.Files().size()) + ")");
    m_librarySize = m_model.getProjectSize();
    m_s.frame->SetStatusPane(1, "Size (" + FormatFileSize(m_librarySize) + ")");
    m_s.frame->SetStatusLabel("");
    UpdateListBackground();
}

int LibraryController::BackgroundPicture(bool* gridLines) {
    int picture = PictureEmptyFolder;
    bool alwaysShown = false;
    if (m_s.header->FilterActive()) {
        picture = PictureSearch;
    } else if (IsKey(m_currentKey, kFavouritesFolderKey)) {
        picture = PictureFavourites;
    } else if (IsKey(m_currentKey, kHomeFolderKey)) {
        picture = PictureHome;
    } else if (IsKey(m_currentKey, kCloudProvidersFolderKey)) {
        picture = PictureCloudProviders;
        alwaysShown = true;
    } else if (m_s.frame->IsCloudFolder(m_currentKey)) {
        picture = PictureNone;
    }
    const bool empty = alwaysShown || ShownList().empty();
    if (gridLines) *gridLines = !empty;
    return empty ? picture : PictureNone;
}

void LibraryController::UpdateListBackground() {
    bool grid = true;
    int picture = BackgroundPicture(&grid);
    m_s.list->SetBackground(picture, grid);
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

    m_cancel = false;
    auto finish = [&] {
        if (refreshCloud) m_s.frame->RefreshCloudFolders(false);
        SaveLibrary(m_libraryPath);
        RefreshList();
        m_cancel = false;
    };
    try {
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
    RunOperation(sso ? OpChangeMasterAndFiles : OpChangeMasterPassword, false, CString(), false);
}

void LibraryController::CancelOperation() {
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
    const CString path = e->path;
    const CString launcherPath = m_s.launcher->GetLauncherPath();
    const bool encrypted = IsSelectedFileEncrypted();
    const bool sso = static_cast<unsigned long>(RegistrySettings::Instance().singleSignOn) != 0;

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
    if (encrypted) m_openFiles.Add({path, FormatOpenedTime(m_s.clock->Now())});
}

void LibraryController::ShowOriginalFilename() {
    CString path = GetSelectedFilePath();
    const Tresora::Platform::Secret password = m_s.shell->GetMasterPassword();
    CString name;
    const bool ok = !path.empty() && Tresora::Security::GetOriginalFileName(password.Str(), path, name);
    Message(ok ? "Original filename = " + name : CString("Could not retrieve original filename "));
}

void LibraryController::ShowFileProperties() {
    CString path = GetSelectedFilePath();
    m_s.shell->ShowFileProperties(FolderOf(path), FileNameOf(path));
}

CString LibraryController::FormatFileSize(uint64_t size) { return ::FormatFileSize(size); }

// ---- Library file ----

void LibraryController::JoinShredResume() {
    if (m_shredResume.joinable()) m_shredResume.join();
}

void LibraryController::StartShredResume() {
    JoinShredResume();
    m_shredResume = std::thread([] {
        ShredSessionList sessions;
        sessions.ResumePending();
    });
}

void LibraryController::ReloadLibrary() {
    StartShredResume();
    ReadLibrary(m_libraryPath);
}

void LibraryController::ClearLibrary() {
    m_librarySize = 0;
    m_s.list->SetRowCount(0);
    m_model.ClearDirs();
    m_model.ClearFiles();
    m_model.ClearLibrary();
    RefreshList();
    m_modified = true;
}

void LibraryController::ReadLibrary(const CString& path) {
    BusyScope busy(*this);
    m_s.frame->ShowProgress(true, false, false);
    ClearLibrary();
    m_s.frame->SetProgressPos(0);
    m_s.list->FreezeRows(true);
    m_s.frame->SetStatusLabel("Loading Project...");
    LibraryPersistence::LoadResult result = m_s.store->Load(path, m_model);
    m_saveBlocked = result.status == LibraryPersistence::LoadStatus::Unreadable;
    m_loadRan = true;

    m_model.UpdateFavourites();
    CString key = m_s.frame->GetSelectedFolderKey();
    if (key.empty() || (!IsSpecialFolderKey(key) && !m_s.frame->HasFolder(key)))
        key = kDocumentsFolderKey;
    m_currentKey = key;
    UpdateAllFolderCounts();
    ShowCurrentFolder();
    m_s.list->FreezeRows(false);
    RefreshList();
    m_modified = false;

    if (!result.message.empty())
        ShowPrompt(result.message, kMessageTitle, PromptIcon::Error, PromptButtons::Ok);
    if (result.status == LibraryPersistence::LoadStatus::Loaded ||
        result.status == LibraryPersistence::LoadStatus::Damaged) {
        if (!result.missing.empty()) {
            std::vector<ReportRow> rows;
            for (const CString& missing : result.missing)
                rows.push_back({missing, "Missing file", "Fail", true});
            m_s.shell->ShowSummary(13, 2,
                                   std::to_string(result.missing.size()) +
                                       " files are missing from your computer and have not "
                                       "been added to your library.",
                                   result.extraText, rows);
            SaveLibrary(path);
        }
        m_libraryLoaded = true;
    }
    m_s.frame->ShowProgress(false, false, false);
}

bool LibraryController::SaveLibrary(const CString& path) {
    // A library that could not be read is never overwritten by what this session holds.
    if (m_saveBlocked) return false;
    if (!m_s.store->Save(path, m_model)) {
        ShowPrompt("Failed to save project", kMessageTitle, PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    m_modified = false;
    return true;
}

void LibraryController::SaveOnExit() {
    JoinShredResume();
    if (!LibraryWritable()) return;
    SaveLibrary(m_libraryPath);
    m_s.store->AutoBackup();
}

// ---- Adding and removing ----

void LibraryController::AddFiles() {
    if (IsBusy()) return;
    if (IsSpecialFolderKey(m_currentKey)) return Message(kCantAddHere);
    if (m_s.frame->IsCloudFolder(m_currentKey)) return Message(kCantAddToCloud);
    std::vector<CString> paths =
        m_s.shell->PickFiles("Add file(s) to your project", "All files (*.*)|*.*|");
    {
        BusyScope busy(*this);
        const CString key = m_currentKey;
        for (const CString& path : paths) AddFileUnder(path, key, true);
    }
    UpdateItemCount(m_currentKey);
    RefreshList();
}

void LibraryController::AddFolder() {
    if (IsBusy()) return;
    if (IsSpecialFolderKey(m_currentKey)) return Message(kCantAddHere);
    if (m_s.frame->IsCloudFolder(m_currentKey)) return Message(kCantAddToCloud);
    CString path = m_s.shell->PickFolder("Add folder to your project");
    if (!path.empty()) AddFolderPath(path);
}

bool LibraryController::AddFile(const CString& path, bool refreshCounts) {
    return AddFileUnder(path, m_currentKey, refreshCounts);
}

bool LibraryController::AddFileToFolder(const CString& path, const CString& key,
                                        bool refreshCounts) {
    return AddFileUnder(path, key, refreshCounts);
}

bool LibraryController::AddFileUnder(const CString& path, CString key, bool refreshCounts) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        BusyScope busy(*this);
        AddFolderContents(path, key);
        RefreshList();
        m_modified = true;
        return false;
    }
    bool added = false;
    CSADirRead::CSAFileEntry entry;
    if (CSADirRead::FileEntryOf(path, entry) && !m_model.findFileInList(path)) {
        entry.name = FileNameOf(path);
        entry.folderKey = key;
        m_model.addFileToLibrary(entry, key);
        m_modified = true;
        added = true;
    }
    if (refreshCounts) UpdateFolderCounts(key, EqualsNoCase(key, m_currentKey));
    return added;
}

bool LibraryController::AddEntryToLibrary(CSADirRead::CSAFileEntry entry, const CString& key) {
    entry.folderKey = key;
    m_model.addFileToLibrary(std::move(entry), key);
    m_modified = true;
    return true;
}

void LibraryController::AddFolderPath(const CString& path) {
    if (IsBusy()) return;
    BusyScope busy(*this);
    AddFolderContents(path, m_currentKey);
    RefreshList();
    m_modified = true;
}

void LibraryController::AddFolderContents(const CString& root, CString key) {
    m_s.list->FreezeRows(true);
    BusyDisplayOn("Checking files...");
    CSADirRead scan;
    scan.GetDirs(root.c_str(), true);
    scan.ClearFiles();
    scan.GetFiles("*.*", true, false);
    BusyDisplayOff();
    scan.buildWorkDirectorys(root);

    CSADirRead::FileList& found = scan.Files();
    const size_t n = found.size();
    const bool progress = n > 50;
    if (progress) {
        m_s.frame->ShowProgress(true, false, false);
        m_s.frame->SetProgressPos(0);
        m_s.frame->SetProgressRange(0, int(n / 4));
    }
    std::sort(found.begin(), found.end());
    CSADirRead::FileList& all = m_model.Files();
    std::sort(all.begin(), all.end());
    CSADirRead::FileList fresh;
    std::set_difference(found.begin(), found.end(), all.begin(), all.end(),
                        std::back_inserter(fresh));
    // Equal paths found twice (never from one scan) would be added once.
    size_t added = 0;
    for (auto& e : fresh) {
        e.folderKey = key;
        m_model.addFileToLibrary(std::move(e), key);
        m_modified = true;
        ++added;
        if (progress && added % 5 == 0) {
            m_s.frame->SetProgressPos(int(added / 5));
            m_s.frame->SetStatusLabel("Adding files...");
            Tresora::PumpWaitingMessages();
        }
    }
    UpdateFolderCounts(key, EqualsNoCase(key, m_currentKey));
    UpdateItemCount(m_currentKey);
    m_s.list->FreezeRows(false);
    RefreshList();
    m_s.frame->ShowProgress(false, false, false);
}

void LibraryController::RemoveSelectedFiles() {
    if (IsBusy()) return;
    if (m_s.frame->IsCloudFolder(m_currentKey)) return Message(kCantDeleteCloud);
    std::vector<long> rows = m_s.list->SelectedRows();
    if (rows.empty()) return Message("No items were selected.");

    BusyScope busy(*this);
    CSADirRead::PathKeyList pairs;
    pairs.reserve(rows.size());
    for (long row : rows)
        if (const auto* e = ShownEntry(row)) pairs.emplace_back(e->path, e->folderKey);
    m_s.list->FreezeRows(true);
    const long first = rows.front() - 1;
    m_s.frame->SetStatusLabel("Removing Files...");
    m_s.frame->ShowProgress(true, false, false);
    m_s.frame->SetProgressRange(0, int(pairs.size()));
    m_s.frame->SetProgressPos(0);
    m_model.removeLibraryFiles(pairs);
    m_s.frame->SetProgressPos(int(pairs.size()));
    UpdateItemCount(m_currentKey);
    m_s.frame->ShowProgress(false, false, false);
    m_s.list->SelectOnly(first);
    m_s.list->FreezeRows(false);

    if (IsSpecialFolderKey(m_currentKey)) {
        std::vector<CString> keys;
        for (const auto& [key, entries] : m_model.Library()) keys.push_back(key);
        for (const CString& key : keys) UpdateFolderCounts(key, false);
    }
    UpdateFolderCounts(m_currentKey, true);
    if (m_s.header->FilterActive())
        m_s.header->SetFileCount(int(m_model.LibraryWithFilter().size()),
                                 int(FolderEntries(m_currentKey).size()));
    RefreshList();
    m_modified = true;
    SaveLibrary(m_libraryPath);
}

void LibraryController::RemoveLibraryFile(const CString& path, const CString& key) {
    m_model.removeLibraryFile(path, key);
}

// ---- Shredding ----

namespace {

// The view's shredding through the batch engine: the label and the bar follow the file taken
// in hand, and each path's outcome is kept for the rows.
class ShredProgress : public Tresora::Batch::BatchObserver {
public:
    ShredProgress(WorkProgress& progress, size_t count, std::vector<char>& gone, std::vector<char>& reached)
        : m_progress(progress), m_count(int(count)), m_gone(gone), m_reached(reached) {}
    void ItemStarted(size_t index, const CString& path, int64_t) override {
        m_progress.SetOverall(int(index), m_count);
        m_progress.SetLabel("Shredding:" + FileNameOf(path));
        Tresora::PumpWaitingMessages();
    }
    void ItemDone(const Tresora::Batch::ItemResult& item) override {
        if (item.outcome == Tresora::Batch::Outcome::Cancelled) return;
        m_reached[item.index] = 1;
        m_gone[item.index] = Tresora::Batch::IsDone(item.outcome);
        // Why a file stays goes to the program's sink (the user sees it), not only a row.
        if (item.error != 0) CSecureDelete::ReportError(item.error, item.path);
        else if (!item.reason.empty()) CSecureDelete::ReportError(item.reason, item.path);
    }

private:
    WorkProgress& m_progress;
    int m_count;
    std::vector<char>& m_gone;
    std::vector<char>& m_reached;
};

}  // namespace

// The view's progress in the frame's status bar, and its cancel flag.
class LibraryController::ViewProgress : public WorkProgress {
public:
    explicit ViewProgress(LibraryController& view) : m_view(view) {}
    void SetOverall(int position, int range) override {
        m_view.m_s.frame->SetProgressRange(0, range);
        m_view.m_s.frame->SetProgressPos(position);
    }
    void SetLabel(const CString& text) override { m_view.m_s.frame->SetStatusLabel(text); }
    bool CancelRequested() override { return m_view.m_cancel.load(); }
    ProgressItem* FileProgress() override { return nullptr; }

private:
    LibraryController& m_view;
};

void LibraryController::ShredSelectedFiles() {
    if (IsBusy()) return;
    std::vector<long> rows = m_s.list->SelectedRows();
    if (rows.empty()) {
        Message("No files selected. Please select the files you would like to " +
                OperationWord(OpShred) + " and try again.");
        return;
    }
    const int n = int(rows.size());
    const CString question =
        n == 1 ? CString("You are about to destroy 1 file from your computer.\n\nThis opperation "
                         "cannot be undone, are you sure you would like to continue?")
               : "You are about to destroy " + std::to_string(n) +
                     " files from your computer.\n\nThis opperation cannot be undone, are you "
                     "sure you would like to continue?";
    for (;;) {
        PromptAnswer answer =
            ShowPrompt(question, kMessageTitle, PromptIcon::Warning, PromptButtons::YesNoHelp);
        if (answer == PromptAnswer::Help) {
            m_s.shell->ShowHelpTopic(kShredHelpTopic);
            continue;
        }
        if (answer != PromptAnswer::Yes) return;
        break;
    }

    // What is shredded and removed is fixed now: rows move while the loop lets messages in.
    CSADirRead::PathKeyList pairs;
    for (long row : rows)
        if (const auto* e = ShownEntry(row)) pairs.emplace_back(e->path, e->folderKey);

    BusyScope busy(*this);
    m_cancel = false;
    const auto start = m_s.clock->Monotonic();
    std::vector<ReportRow> report;
    m_s.frame->SetProgressPos(0);
    m_s.frame->SetProgressRange(0, int(pairs.size()));
    m_s.frame->ShowProgress(true, false, true);

    // The files are shredded by the batch engine in the runner's work (in the window, on a
    // worker); the rows and the library follow here, on this thread, once it has ended. A path
    // filed under several keys is shredded once and counts for each of its rows.
    std::vector<CString> paths;
    std::vector<size_t> pathOf(pairs.size());
    {
        std::unordered_map<CString, size_t> seen;
        for (size_t i = 0; i < pairs.size(); ++i) {
            auto [at, added] = seen.emplace(pairs[i].first, paths.size());
            if (added) paths.push_back(pairs[i].first);
            pathOf[i] = at->second;
        }
    }
    std::vector<char> gone(paths.size(), 0), reached(paths.size(), 0);
    bool cancelled = false;
    ViewProgress view(*this);
    m_s.runner->RunWork(view, [&](WorkProgress& progress) {
        Tresora::Batch::BatchPlan plan;
        plan.operation = Tresora::Batch::Operation::Shred;
        plan.files = paths;
        plan.progress = progress.FileProgress();
        ShredProgress observer(progress, paths.size(), gone, reached);
        Tresora::Batch::BatchEngine engine(plan, observer);
        const Tresora::Batch::BatchSummary summary =
            engine.Run(Tresora::Batch::StopRequest(std::function<bool()>([&] { return progress.CancelRequested(); })));
        // A cancel that came after the last file changes nothing.
        cancelled = summary.stopped && summary.cancelled > 0;
    });

    CSADirRead::PathKeyList done;
    int shredded = 0, failed = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        // A file the run never reached, or undone by the cancel, is as it was: no row.
        if (cancelled && !reached[pathOf[i]]) continue;
        const CString name = FileNameOf(pairs[i].first);
        if (gone[pathOf[i]]) {
            ++shredded;
            done.push_back(pairs[i]);
            report.push_back({name, "-", "Ok", false});
        } else {
            report.push_back({name, "Failed to Shred file", "Fail", true});
            ++failed;
        }
    }
    if (cancelled) report.push_back({"Shred was cancelled", "-", "Fail", true});

    if (!done.empty()) {
        m_model.removeLibraryFiles(done);
        m_modified = true;
        m_s.list->SelectOnly(-1);
    }
    RefreshCounts();
    m_s.frame->ShowProgress(false, false, false);
    m_cancel = false;
    const CString extra =
        "Time taken: " +
        FormatElapsedSeconds(std::chrono::duration<double>(m_s.clock->Monotonic() - start).count());
    RefreshList();

    CString message;
    int result = 0;
    if (shredded > 0 && failed > 0) {
        message = std::to_string(shredded) + " File" + Plural(shredded) + " shredded. " +
                  std::to_string(failed) + " File" + Plural(failed) + " failed";
        result = 2;
    } else if (failed > 0) {
        message = std::to_string(failed) + " File" + Plural(failed) + " failed to shred";
        result = 1;
    } else {
        message = std::to_string(shredded) + " File" + Plural(shredded) + " shredded";
    }
    m_s.shell->ShowSummary(OpShred, result, message, extra, report);
}

// ---- Navigation, list events, drag and drop ----

void LibraryController::SelectFolder(const CString& key) {
    m_currentKey = key;
    ShowCurrentFolder();
}

void LibraryController::ShowCurrentFolder() {
    m_s.list->SetRowCount(0);
    m_s.list->SelectOnly(-1);
    if (m_s.header->FilterActive()) m_s.header->ReapplySearch(FolderEntries(m_currentKey));
    UpdateFolderCounts(m_currentKey, true);
    UpdateItemCount(m_currentKey);
    UpdateListBackground();
}

void LibraryController::UpdateFolderCounts(const CString& key, bool updateHeader) {
    CString title;
    int count = 0;
    if (IsKey(key, kHomeFolderKey)) {
        title = "Home";
        count = int(m_model.Files().size());
    } else if (IsKey(key, kFavouritesFolderKey)) {
        title = "Favourites";
        count = int(m_model.Favourites().size());
    } else {
        count = int(m_model.Library()[key].size());
        title = m_s.frame->SetFolderCount(key, count);
    }
    m_s.frame->SetFolderCount(kFavouritesFolderKey, int(m_model.Favourites().size()));
    m_s.frame->SetFolderCount(kHomeFolderKey, int(m_model.Files().size()));
    if (updateHeader) m_s.header->SetFolder(count, title);
}

void LibraryController::RefreshFolderCount(const CString& key) {
    if (!IsSpecialFolderKey(key)) m_model.Library()[key];
    UpdateFolderCounts(key, true);
}

void LibraryController::UpdateAllFolderCounts() {
    std::vector<CString> keys;
    for (const auto& [key, entries] : m_model.Library()) keys.push_back(key);
    for (const CString& key : keys) UpdateFolderCounts(key, false);
    UpdateFolderCounts(m_currentKey, true);
}

void LibraryController::SortList(bool ascending, int column) {
    if (IsBusy() || column < 0 || column > 4) return;
    auto& shown = const_cast<CSADirRead::FileList&>(ShownList());
    // Sort positions by their keys, then move the entries once into that order.
    std::vector<size_t> order(shown.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (column == 0 || column == 2) {
        auto flag = [&](size_t i) { return column == 0 ? shown[i].favourite : shown[i].encrypted; };
        // Flagged entries first when ascending.
        auto less = [&](size_t a, size_t b) { return flag(a) > flag(b); };
        if (ascending)
            std::sort(order.begin(), order.end(), less);
        else
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(b, a); });
    } else {
        auto key = [&](size_t i) -> const CString& {
            const auto& e = shown[i];
            return column == 1 ? e.path : column == 3 ? e.typeName : e.name;
        };
        auto less = [&](size_t a, size_t b) { return LessNoCase(key(a), key(b)); };
        if (ascending)
            std::sort(order.begin(), order.end(), less);
        else
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(b, a); });
    }
    CSADirRead::FileList sorted;
    sorted.reserve(shown.size());
    for (size_t i : order) sorted.push_back(std::move(shown[i]));
    shown = std::move(sorted);
    UpdateItemCount(m_currentKey);
    m_s.list->RefreshRows();
}

void LibraryController::AddDroppedFiles(std::vector<CString> paths) {
    if (IsBusy()) return;
    if (IsSpecialFolderKey(m_currentKey)) return Message(kCantAddHere);
    if (m_s.frame->IsCloudFolder(m_currentKey)) return Message(kCantAddToCloud);
    {
        BusyScope busy(*this);
        const CString key = m_currentKey;
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        std::unordered_set<std::string_view> inLibrary;
        for (const auto& e : m_model.Files()) inLibrary.insert(e.path);
        std::vector<CString> fresh;
        for (const CString& path : paths)
            if (!inLibrary.count(path)) fresh.push_back(path);
        for (const CString& path : fresh) AddFileUnder(path, key, true);
    }
    UpdateFolderCounts(m_currentKey, true);
    UpdateItemCount(m_currentKey);
    SaveLibrary(m_libraryPath);
    RefreshList();
}

void LibraryController::UpdateLibraryItem(const CString& oldPath, const CString& newPath,
                                          const CString& key) {
    m_model.UpdateLibraryItem(oldPath, newPath, key);
}

void LibraryController::ToggleFavourite(long row) {
    if (IsBusy()) return;
    const auto* e = ShownEntry(row);
    if (!e) return;
    const CString path = e->path;
    const CString key = e->folderKey;
    const bool now = m_model.toggleFavourite(key, path);
    m_modified = true;
    if (!now && IsKey(m_currentKey, kFavouritesFolderKey) && !m_s.header->FilterActive()) {
        UpdateItemCount(m_currentKey);
        m_s.list->SelectOnly(-1);
        UpdateListBackground();
    }
    m_s.list->RefreshRows();
    UpdateFolderCounts(kFavouritesFolderKey, false);
    UpdateFolderCounts(m_currentKey, true);
}

void LibraryController::OnListDblClk() {
    if (IsBusy()) return;
    if (m_s.list->SelectedRowCount() == 1) OpenSelectedFile();
}

void LibraryController::OnSearchChanged() {
    if (!m_libraryLoaded || IsBusy()) return;
    m_s.header->ApplySearch(FolderEntries(m_currentKey));
    UpdateItemCount(m_currentKey);
    m_s.list->SelectOnly(-1);
    m_s.list->RefreshRows();
    UpdateListBackground();
}

void LibraryController::OnSearchButton() {
    if (!m_s.header->FilterActive() || IsBusy()) return;
    m_s.header->ClearSearch(FolderEntries(m_currentKey));
    UpdateItemCount(m_currentKey);
    m_s.list->SelectOnly(-1);
    m_s.list->RefreshRows();
    UpdateListBackground();
}

void LibraryController::OnNoticeTimer() {
    if (m_newVersion->load()) m_s.frame->ShowNewVersionButton();
}

bool LibraryController::BeginDrag() {
    m_dragged.clear();
    if (IsBusy() || IsKey(m_currentKey, kFavouritesFolderKey) ||
        m_s.frame->IsCloudFolder(m_currentKey))
        return false;
    for (long row : m_s.list->SelectedRows())
        if (const auto* e = ShownEntry(row)) m_dragged.emplace_back(e->path, e->folderKey);
    return !m_dragged.empty();
}

void LibraryController::DropOnFolder(const CString& targetKey, bool targetIsCloud,
                                     bool overNode) {
    m_s.frame->ClearDropMarks();
    if (!overNode) return;
    if (IsBusy()) {
        m_dragged.clear();
        return;
    }
    if (IsSpecialFolderKey(targetKey))
        Message(kCantAddHere);
    else if (targetIsCloud)
        Message(kCantDragToCloud);
    else if (!EqualsNoCase(targetKey, m_currentKey))
        MoveDraggedFiles(targetKey);
    m_dragged.clear();
}

void LibraryController::MoveDraggedFiles(const CString& target) {
    if (m_dragged.empty()) return;
    CSADirRead::PathKeyList moves;
    std::vector<CString> sources;
    for (const auto& [path, key] : m_dragged) {
        moves.emplace_back(key, path);
        if (std::find(sources.begin(), sources.end(), key) == sources.end())
            sources.push_back(key);
    }
    m_model.moveFilesToNewLibrary(moves, target);
    m_modified = true;
    for (const CString& source : sources) UpdateFolderCounts(source, false);
    UpdateFolderCounts(target, false);
    ShowCurrentFolder();
}

}  // namespace Tresora::UI

/*
 * Wires a LibraryController to inert implementations of its interfaces and fills it with generated
 * entries. A caller keeps a NullSeams, passes its own list and header to With, may swap single
 * pointers in the result, and hands that to Attach. Fill then adds entries through the controller,
 * so that selecting a folder has rows to show. The seams point into the NullSeams object, which
 * therefore has to outlive the controller's use of them.
 */
#pragma once
// Seams that do nothing, so that the benchmarks time the view's own work.
#include <set>

#include "app/library/LibraryController.h"

namespace ViewBench {

using namespace Tresora::UI;

struct NullFrame : LibraryFrame {
    void SetStatusPane(int, const CString&) override {}
    void SetStatusLabel(const CString&) override {}
    void ShowProgress(bool, bool, bool) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void StartBusy(const CString&) override {}
    void StopBusy() override {}
    void EnableInterface(bool) override {}
    CString SetFolderCount(const CString&, int) override { return "Folder"; }
    bool IsCloudFolder(const CString&) override { return false; }
    // True for every key, so the keys Fill makes up, folder0 to folder19, count as present.
    bool HasFolder(const CString&) override { return true; }
    // Fixed: it does not follow SelectFolder, and still answers Home while the view shows another
    // folder.
    CString GetSelectedFolderKey() override { return kHomeFolderKey; }
    void ShowChangePasswordButton(bool) override {}
    void ShowNewVersionButton() override {}
    void RefreshCloudFolders(bool) override {}
    void Close() override {}
};
struct NullRunner : OperationRunner {
    void Run(const OperationRequest&) override {}
};
struct NullDesktop : Desktop {
    bool OpenDefault(const CString&) override { return true; }
};
struct NullShell : ShellServices {
    CString GetAccountFolder() override { return CString(); }
    bool HasMasterPassword() override { return false; }
    Tresora::Platform::Secret GetMasterPassword() override { return {}; }
    std::vector<CString> PickFiles(const CString&, const CString&) override { return {}; }
    CString PickFolder(const CString&) override { return folder; }
    void ShowSummary(int, int, const CString&, const CString&, const std::vector<ReportRow>&) override {}
    void ShowHelpTopic(int) override {}
    void ShowFileProperties(const CString&, const CString&) override {}
    // What PickFolder answers; empty until a caller sets it.
    CString folder;
};
struct NullTimer : InactivityTimer {
    void Stop() override {}
    void Restart() override {}
};
struct NullLauncher : Launcher {
    CString GetLauncherPath() override { return CString(); }
    bool Start(const CString&, const CString&, const CString&) override { return false; }
};
struct NullStore : LibraryPersistence {
    // An empty library that counts as loaded, so the search box works.
    LoadResult Load(const CString&, CSADirRead&) override {
        LoadResult r;
        r.status = LoadStatus::Loaded;
        return r;
    }
    // Reports success without writing, so the library path need not exist.
    bool Save(const CString&, CSADirRead&) override { return true; }
};

// Every seam but the list and the header.
struct NullSeams {
    NullFrame frame;
    NullRunner runner;
    NullDesktop desktop;
    NullShell shell;
    NullTimer timer;
    LibraryClock clock;
    NullLauncher launcher;
    NullStore store;
    LibraryController::Seams With(ListHost* list, HeaderBar* header) {
        LibraryController::Seams s;
        s.frame = &frame;
        s.list = list;
        s.header = header;
        s.runner = &runner;
        s.desktop = &desktop;
        s.shell = &shell;
        s.timer = &timer;
        s.clock = &clock;
        s.launcher = &launcher;
        s.store = &store;
        return s;
    }
};

// n entries in 20 folders, paths in random order.
inline void Fill(LibraryController& view, size_t n) {
    // The seed is fixed and local, so each call repeats the same sequence: 100 entries equal the
    // first 100 of a larger fill. It must not be zero, since the shifts and xors below would then
    // yield only zeros.
    uint64_t x = 88172645463325252ull;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        CSADirRead::CSAFileEntry e;
        // The index i keeps paths unique even when the random parts repeat.
        e.path = "/home/user/Documents/project" + std::to_string(x % 97) + "/file" +
                 std::to_string(x % 1000003) + "-" + std::to_string(i) + ".t2p";
        e.name = e.path.substr(e.path.rfind('/') + 1);
        e.typeName = x % 3 ? "encrypted file" : "text document";
        e.favourite = x % 5 == 0;
        e.encrypted = x % 2 == 0;
        e.size = x % 100000;
        // Folders go round by index: 100 entries put 5 in each, with entries 0 and 20 both in
        // folder0.
        view.AddEntryToLibrary(e, "folder" + std::to_string(i % 20));
    }
    // Runs once, after every entry has its favourite flag.
    view.Model().UpdateFavourites();
}

}  // namespace ViewBench

/*
 * Runs a real LibraryController without a window or a library file and lets a test see what it
 * asked of its surroundings. The fakes write down calls and answer from public fields, which a
 * test sets before it drives the view. ViewFixture hands them over as pointers, and answers to
 * prompts are queued before the call that needs them. Work given to the runner is carried out
 * inside the call, so results can be checked as soon as it returns; tasks posted to the frame wait
 * until the test runs them.
 */
#pragma once
// Recording stand-ins for every seam of the library view, and a fixture that wires them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Prompt.h"
#include "app/library/LibraryController.h"
#include "tests/support/TempDir.h"

namespace ViewTest {

using namespace Tresora::UI;
using Entry = CSADirRead::CSAFileEntry;

class FakeTimer : public InactivityTimer {
public:
    void Stop() override { running = false; ++stops; }
    void Restart() override { running = true; ++restarts; }
    bool running = true;
    int stops = 0;
    int restarts = 0;
};

class FakeFrame : public LibraryFrame {
public:
    void SetStatusPane(int pane, const CString& text) override { panes[pane] = text; }
    void SetStatusLabel(const CString& text) override { label = text; labels.push_back(text); }
    void ShowProgress(bool show, bool, bool showCancel) override {
        // The Cancel button counts as shown only while the progress itself is, so hiding clears
        // both. everShown is not reset, which lets a test see afterwards that progress was on
        // screen at some time.
        progressShown = show;
        cancelShown = show && showCancel;
        if (show) everShown = true;
    }
    void SetProgressRange(int lower, int upper) override { ranges.push_back({lower, upper}); }
    void SetProgressPos(int pos) override { positions.push_back(pos); }
    void StartBusy(const CString& l) override { busyLabel = l; }
    void StopBusy() override { busyLabel.clear(); }
    void EnableInterface(bool enable) override {
        enabled = enable;
        log.push_back(enable ? "enable" : "disable");
    }
    CString SetFolderCount(const CString& key, int count) override {
        // The count is kept even for a key without a title; the caller then gets an empty string.
        counts[key] = count;
        auto it = titles.find(key);
        return it == titles.end() ? CString() : it->second;
    }
    bool IsCloudFolder(const CString& key) override { return cloud.count(key) > 0; }
    bool HasFolder(const CString& key) override { return titles.count(key) > 0; }
    CString GetSelectedFolderKey() override { return selectedKey; }
    void ShowChangePasswordButton(bool) override {}
    void ShowNewVersionButton() override { ++newVersionShown; }
    void RefreshCloudFolders(bool) override { log.push_back("cloud"); }
    void Close() override {}
    // A test that sets postsTasks has to call RunPostedTask, since nothing else here runs the
    // queue.
    bool PostsTasks() const override { return postsTasks; }
    void PostTask(std::function<void()> task) override {
        // Posting may happen on another thread while the test waits in RunPostedTask, so both take
        // the lock.
        std::lock_guard<std::mutex> lock(tasksMutex);
        tasks.push_back(std::move(task));
        taskPosted.notify_all();
    }
    // Waits until a task is posted, then runs it on this thread.
    void RunPostedTask() {
        std::unique_lock<std::mutex> lock(tasksMutex);
        // The condition is tested before sleeping, so a task posted earlier is not missed. There
        // is no time limit: call this only when a task is sure to come.
        taskPosted.wait(lock, [this] { return !tasks.empty(); });
        std::function<void()> task = std::move(tasks.front());
        tasks.pop_front();
        // Released before the task runs, since a task that posts another would otherwise lock the
        // same mutex twice on one thread.
        lock.unlock();
        task();
    }

    std::map<int, CString> panes;
    CString label;
    std::vector<CString> labels;
    bool progressShown = false, cancelShown = false, everShown = false;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
    CString busyLabel;
    bool enabled = true;
    std::vector<std::string> log;
    std::map<CString, int> counts;
    std::map<CString, CString> titles;
    std::set<CString> cloud;
    CString selectedKey;
    int newVersionShown = 0;
    bool postsTasks = false;
    std::mutex tasksMutex;
    std::condition_variable taskPosted;
    std::deque<std::function<void()>> tasks;
};

class FakeList : public ListHost {
public:
    size_t RowCount() const override { return count; }
    // Rows from n upwards drop out of the selection: with rows 0, 2 and 4 selected, n = 3 leaves 0
    // and 2.
    void SetRowCount(size_t n) override {
        count = n;
        ++setCountCalls;
        // A virtual list forgets the selection of rows that no longer exist.
        for (auto it = selected.begin(); it != selected.end();)
            it = size_t(*it) >= n ? selected.erase(it) : std::next(it);
    }
    // The set is ordered, so rows come back ascending whatever order they were selected in.
    std::vector<long> SelectedRows() const override {
        return std::vector<long>(selected.begin(), selected.end());
    }
    size_t SelectedRowCount() const override { return selected.size(); }
    void SelectOnly(long row) override {
        selected.clear();
        if (row >= 0) selected.insert(row);
    }
    // Counts nested freezes and is back at 0 once every freeze has been undone.
    void FreezeRows(bool f) override { frozen += f ? 1 : -1; }
    void RefreshRows() override {}
    void SetBackground(int p, bool grid) override {
        picture = p;
        gridLines = grid;
    }
    // Rows are not checked against count; a later SetRowCount drops those out of range.
    void Select(std::initializer_list<long> rows) { selected = std::set<long>(rows); }

    size_t count = 0;
    int setCountCalls = 0;
    std::set<long> selected;
    int frozen = 0;
    int picture = -1;
    bool gridLines = false;
};

class FakeRunner : public OperationRunner {
public:
    // Carries nothing out. A test that needs an outcome supplies it in onRun, which is called once
    // the request is in the list.
    void Run(const OperationRequest& r) override {
        requests.push_back(r);
        if (onRun) onRun(r);
    }
    // The work runs inline; onWork stands for what the user does while it runs on its worker.
    void RunWork(WorkProgress& view, const std::function<void(WorkProgress&)>& work) override {
        ++works;
        // Comes before the work, so a cancel or folder switch made in onWork is already in force
        // when the work begins.
        if (onWork) onWork();
        work(view);
    }
    std::vector<OperationRequest> requests;
    std::function<void(const OperationRequest&)> onRun;
    int works = 0;
    std::function<void()> onWork;
};

class FakeDesktop : public Desktop {
public:
    bool OpenDefault(const CString& path) override {
        opened.push_back(path);
        return succeed;
    }
    std::vector<CString> opened;
    bool succeed = true;
};

class FakeShell : public ShellServices {
public:
    struct Summary {
        int kind;
        int result;
        CString message;
        CString extra;
        std::vector<ReportRow> rows;
    };
    CString GetAccountFolder() override { return "/account"; }
    // Follows from password alone: a test that leaves it empty has no master password.
    bool HasMasterPassword() override { return !password.empty(); }
    Tresora::Platform::Secret GetMasterPassword() override {
        return Tresora::Platform::Secret(std::string_view(password));
    }
    std::vector<CString> PickFiles(const CString&, const CString&) override { return files; }
    CString PickFolder(const CString&) override { return folder; }
    void ShowSummary(int kind, int result, const CString& message, const CString& extra,
                     const std::vector<ReportRow>& rows) override {
        // The rows are copied, so they can be read after the operation has ended.
        summaries.push_back({kind, result, message, extra, rows});
    }
    void ShowHelpTopic(int topic) override { helpTopics.push_back(topic); }
    void ShowFileProperties(const CString& folder, const CString& name) override {
        properties.push_back(folder + "|" + name);
    }
    CString password;
    std::vector<CString> files;
    CString folder;
    std::vector<Summary> summaries;
    std::vector<int> helpTopics;
    std::vector<CString> properties;
};

class FakeLauncher : public Launcher {
public:
    CString GetLauncherPath() override { return path; }
    bool Start(const CString& l, const CString& file, const CString& password) override {
        starts.push_back(l + "|" + file + "|" + password);
        return succeed;
    }
    CString path;
    bool succeed = true;
    std::vector<CString> starts;
};

// Keeps the library in memory; Load gives back what Save wrote (or a preset).
class MemoryStore : public LibraryPersistence {
public:
    LoadResult Load(const CString&, CSADirRead& model) override {
        // Entries are added to what the model already holds, whatever status is returned.
        for (auto& [key, entries] : saved)
            for (auto e : entries) {
                // The entry is a copy, so saved stays as it was; the map key decides the folder.
                e.folderKey = key;
                model.addFileToLibrary(e, key);
            }
        LoadResult r;
        r.status = status;
        r.missing = missing;
        return r;
    }
    bool Save(const CString&, CSADirRead& model) override {
        // Attempts are counted, failed ones too, and a failed save keeps the former contents in
        // saved.
        ++saves;
        if (failSave) return false;
        saved = model.Library();
        return true;
    }
    void AutoBackup() override { ++backups; }
    CSADirRead::LibraryMap saved;
    LoadStatus status = LoadStatus::Loaded;
    std::vector<CString> missing;
    bool failSave = false;
    int saves = 0;
    int backups = 0;
};

// A controller with every seam faked, a scripted prompt and a folder of real files.
class ViewFixture : public ::testing::Test {
protected:
    // Members are built in declaration order: dir and the fakes, then view, then header. Moving
    // header before view would ask an unbuilt view for its model.
    ViewFixture() : view(dir / "Tresora2Professional.t2L"), header(view.Model()) {
        AttachSeams(&timer);
        frame.titles = {{kDocumentsFolderKey, "Documents"}, {"Work", "Work"}, {"Cloudy", "Dropbox"}};
        frame.cloud = {"Cloudy"};
    }

    // Attaches every fake, with inactivityTimer as the view's timer (and a window's list and
    // header bar in place of the fakes when given).
    void AttachSeams(InactivityTimer* inactivityTimer, ListHost* rows = nullptr,
                     HeaderBar* bar = nullptr, LibraryPersistence* files = nullptr) {
        // rows, bar and files fall back to the fixture's own objects when null; the timer has no
        // such fallback, so null reaches the controller as null. All are plain pointers, so what a
        // test passes must live as long as the view uses it.
        LibraryController::Seams s;
        s.frame = &frame;
        s.list = rows ? rows : &list;
        s.header = bar ? bar : &header;
        s.runner = &runner;
        s.desktop = &desktop;
        s.shell = &shell;
        s.timer = inactivityTimer;
        s.clock = &clock;
        s.launcher = &launcher;
        s.store = files ? files : &store;
        view.Attach(s);
    }

    // A real file below the fixture's folder.
    CString MakeFile(const CString& rel, const std::string& data = "x") {
        CString path = dir / rel;
        // rel may contain sub-folders, which are created as needed. No library entry is made; that
        // is what Put is for.
        CString folder = path.substr(0, path.rfind('/'));
        std::filesystem::create_directories(folder);
        TestSupport::WriteFile(path, data);
        return path;
    }
    // An entry for a path that need not exist.
    void Put(const CString& path, const CString& key, bool fav = false, bool enc = false) {
        Entry e;
        e.path = path;
        // "/d/w1" gives "w1". Without a slash rfind gives npos, and npos + 1 wraps to 0, so the
        // whole path becomes the name.
        e.name = path.substr(path.rfind('/') + 1);
        e.favourite = fav;
        e.encrypted = enc;
        e.size = 100;
        view.AddEntryToLibrary(e, key);
        // Brings the favourites list up to date at once, so tests can check it straight after Put.
        view.Model().UpdateFavourites();
    }
    std::vector<CString> Shown() {
        std::vector<CString> out;
        for (const auto& e : view.ShownList()) out.push_back(e.path);
        return out;
    }
    std::vector<CString> Paths(const CSADirRead::FileList& l) {
        std::vector<CString> out;
        for (const auto& e : l) out.push_back(e.path);
        return out;
    }

    TestSupport::TempDir dir;
    std::shared_ptr<Tresora::Platform::ScriptedPrompt> prompt =
        std::make_shared<Tresora::Platform::ScriptedPrompt>(Tresora::Platform::PromptAnswer::Ok);
    // Declared after prompt, which it takes, and before view, so it is built ahead of the
    // controller and outlasts it.
    Tresora::Platform::ScopedPrompt scopedPrompt{prompt};
    FakeFrame frame;
    FakeList list;
    FakeRunner runner;
    FakeDesktop desktop;
    FakeShell shell;
    FakeTimer timer;
    LibraryClock clock;
    FakeLauncher launcher;
    MemoryStore store;
    LibraryController view;
    PlainHeaderBar header;
};

}  // namespace ViewTest

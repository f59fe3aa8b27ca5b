// Under a display: showing Home with N entries (the first argument, 100,000 when not given)
// against Home with 100, each timed from the folder switch until the list has painted. Goal:
// at most 2x.
//
// With "load" after N, also a library file of N entries over real files (made below
// $TRESORA_BENCH_DIR, else the current folder) loaded by the view as the main window loads
// it, in a fresh process each time (three runs): the time from the load's start until the
// list has painted, until the check of the files is done, and the memory held at each.
//
//   xvfb-run -a ./bench/library/bench_library_view_gui [N] [load]
#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/library/AccountLibraryFiles.h"

#include "app/library/ui/CTresoraView.h"
#include "bench/library/EntryCount.h"
#include "bench/library/LibraryOnDisk.h"
#include "bench/library/ViewSeams.h"

using namespace ViewBench;

namespace {

double ShowHome(size_t entries) {
    NullSeams seams;
    LibraryController view("/nonexistent/library");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 700));
    auto* window = new CTresoraView(frame, view);
    view.Attach(seams.With(&window->List(), &window->Header()));
    frame->Show();
    wxTheApp->Yield();
    Fill(view, entries);
    view.SelectFolder(kDocumentsFolderKey);
    wxTheApp->Yield();
    auto start = std::chrono::steady_clock::now();
    view.SelectFolder(kHomeFolderKey);
    window->List().Update();  // paints now
    wxTheApp->Yield();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    frame->Destroy();
    wxTheApp->Yield();
    return ms;
}

// A frame whose tasks run later on the window's thread, as the main window's do.
struct PostingFrame : NullFrame {
    bool PostsTasks() const override { return true; }
    void PostTask(std::function<void()> task) override { wxTheApp->CallAfter(std::move(task)); }
};

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The child's side: the view loads the account folder's library; one line of figures.
int MeasureLoad(const CString& account) {
    NullSeams seams;
    PostingFrame frame;
    Tresora::UI::AccountLibraryFiles files(account);
    LibraryController view(files.LibraryPath());
    auto* top = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 700));
    auto* window = new CTresoraView(top, view);
    LibraryController::Seams s = seams.With(&window->List(), &window->Header());
    s.frame = &frame;
    s.store = &files;
    view.Attach(s);
    top->Show();
    wxTheApp->Yield();
    LibraryBenchDisk::ResetPeak();
    const long base = LibraryBenchDisk::StatusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    view.ReadLibrary(files.LibraryPath());
    window->List().Update();  // paints now
    wxTheApp->Yield();
    const double shown = MsSince(start);
    const long heldShown = LibraryBenchDisk::StatusKiB("VmRSS") - base;
    view.FinishLoad();
    const double checked = MsSince(start);
    const long held = LibraryBenchDisk::StatusKiB("VmRSS") - base;
    const long peak = LibraryBenchDisk::StatusKiB("VmHWM") - base;
    printf("%.1f %.1f %.1f %.1f %.1f %zu\n", shown, checked, heldShown / 1024.0, held / 1024.0,
           peak / 1024.0, window->List().GetItemCount() > 0 ? size_t(window->List().GetItemCount()) : 0);
    top->Destroy();
    wxTheApp->Yield();
    return 0;
}

// Makes the library on disk, then runs MeasureLoad three times in fresh processes.
bool ReportLoad(size_t n) {
    const char* env = std::getenv("TRESORA_BENCH_DIR");
    const std::string root =
        std::filesystem::absolute(std::string(env && *env ? env : ".") + "/library-view-bench").string();
    {
        CSADirRead model;
        if (!LibraryBenchDisk::MakeFiles(root, n, model)) return false;
        if (LibraryStore().Save(root + "/" + kLibraryFileName, model) != 0) return false;
    }
    std::vector<double> figures[5];
    for (int run = 0; run < 3; ++run) {
        std::string text;
        const bool ran = LibraryBenchDisk::RunMeasuringChild(root, text);
        double f[5];
        size_t rows = 0;
        if (!ran ||
            std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %zu", &f[0], &f[1], &f[2], &f[3], &f[4], &rows) != 6 ||
            rows != n)
            return false;
        for (int k = 0; k < 5; ++k) figures[k].push_back(f[k]);
    }
    std::filesystem::remove_all(root);
    for (auto& v : figures) std::sort(v.begin(), v.end());
    printf("Load of %zu entries (medians of 3, fresh processes):\n", n);
    printf("  list painted   %8.1f ms   held %7.1f MiB\n", figures[0][1], figures[2][1]);
    printf("  files checked  %8.1f ms   held %7.1f MiB   peak %7.1f MiB\n", figures[1][1],
           figures[3][1], figures[4][1]);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool measure = argc == 3 && std::string(argv[1]) == "--measure-load";
    const bool load = argc == 3 && std::string(argv[2]) == "load";
    const size_t n = measure ? 0 : LibraryBenchArgs::EntryCount(load ? 2 : argc, argv);
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) return 1;
    if (measure) {
        const int code = MeasureLoad(argv[2]);
        wxTheApp->OnExit();
        wxEntryCleanup();
        return code;
    }
    if (load && !ReportLoad(n)) return 1;
    ShowHome(100);  // warm up the toolkit
    // Alternating runs; the median of each, so that one slow paint does not decide.
    std::vector<double> smalls, larges;
    for (int i = 0; i < 7; ++i) {
        smalls.push_back(ShowHome(100));
        larges.push_back(ShowHome(n));
    }
    std::sort(smalls.begin(), smalls.end());
    std::sort(larges.begin(), larges.end());
    const double small = smalls[smalls.size() / 2], large = larges[larges.size() / 2];
    printf("Home with 100 entries:     %7.2f ms\n", small);
    printf("Home with %zu entries: %7.2f ms  %5.2fx  %s\n", n, large, large / small,
           large <= 2 * small ? "ok" : "OVER 2x");
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}

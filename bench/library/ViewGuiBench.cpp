// Under a display: showing Home with N entries (the first argument, 100,000 when not given)
// against Home with 100, each timed from the folder switch until the list has painted. Goal:
// at most 2x.
//
//   xvfb-run -a ./bench/library/bench_library_view_gui [N]
#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <cstdio>

#include "app/library/ui/CTresoraView.h"
#include "bench/library/EntryCount.h"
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

}  // namespace

int main(int argc, char** argv) {
    const size_t n = LibraryBenchArgs::EntryCount(argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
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

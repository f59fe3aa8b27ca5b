// The library view's commands over N entries (the first argument, 100,000 when not given),
// each against one std::sort of the N paths in the same run. Goal: each at most 10x.
//
//   ./bench/library/bench_library_view [N]     (files of the folder add go to $TMPDIR)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "bench/library/EntryCount.h"
#include "bench/library/ViewSeams.h"

using namespace ViewBench;

namespace {

// A list that holds only its row count and selection.
struct BenchList : ListHost {
    size_t RowCount() const override { return count; }
    void SetRowCount(size_t n) override { count = n; }
    std::vector<long> SelectedRows() const override { return selected; }
    size_t SelectedRowCount() const override { return selected.size(); }
    // A negative row leaves nothing selected.
    void SelectOnly(long row) override {
        selected.clear();
        if (row >= 0) selected.push_back(row);
    }
    void FreezeRows(bool) override {}
    void RefreshRows() override {}
    void SetBackground(int, bool) override {}
    // Selects rows 0 to n-1, cut to the current row count, so the count has to be set before this
    // is called: with count still 0 the selection stays empty.
    void SelectFirst(size_t n) {
        selected.resize(std::min(n, count));
        for (size_t i = 0; i < selected.size(); ++i) selected[i] = long(i);
    }
    size_t count = 0;
    std::vector<long> selected;
};

double Millis(const std::function<void()>& fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median of three runs, each after its own set-up (not timed): the machine's other load
// moves single runs a lot.
double Median3(const std::function<double()>& run) {
    // The braces run the three calls one after another, left to right, so they never overlap.
    // After the sort t[1] is the middle one: 90, 250, 100 gives 100.
    double t[3] = {run(), run(), run()};
    std::sort(t, t + 3);
    return t[1];
}

// Members are built in the order declared, and header takes its model from view, so view has to
// stay above it.
struct Bench {
    NullSeams seams;
    BenchList list;
    LibraryController view{"/nonexistent/library"};
    PlainHeaderBar header{view.Model()};
    Bench(size_t n) {
        view.Attach(seams.With(&list, &header));
        view.ReadLibrary("/nonexistent");
        Fill(view, n);
        view.SelectFolder(kHomeFolderKey);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const size_t n = LibraryBenchArgs::EntryCount(argc, argv);
    Bench base(n);
    std::vector<CString> paths;
    for (const auto& e : base.view.Model().Files()) paths.push_back(e.path);
    const double sortMs = Median3([&] {
        // Each run sorts a fresh copy, made outside the clock; sorting paths itself would hand the
        // later runs input already in order.
        std::vector<CString> copy = paths;
        return Millis([&] { std::sort(copy.begin(), copy.end()); });
    });
    printf("peer: std::sort of %zu paths: %.1f ms\n", n, sortMs);
    auto report = [&](const char* what, double ms) {
        // With a sort of 50 ms, 500 ms still prints "ok" and 600 ms prints 12.00x and "OVER 10x".
        // The verdict is only printed; the exit code stays 0.
        printf("%-40s %8.1f ms  %5.2fx  %s\n", what, ms, ms / sortMs, ms <= 10 * sortMs ? "ok" : "OVER 10x");
    };

    for (int column = 0; column <= 4; ++column) {
        char label[64];
        snprintf(label, sizeof label, "sort column %d (Home, %zu rows)", column, n);
        report(label, Median3([&] {
                   // Columns 0 to 4 are preceded by 1, 2, 3, 4 and 1, so the timed sort never
                   // starts from its own column's order.
                   base.view.SortList(false, 1 + column % 4);  // another order first
                   return Millis([&] { base.view.SortList(true, column); });
               }));
    }
    report("remove all selected (Home)", Median3([&] {
               // Removing uses up the entries, so each run builds its own view before the clock
               // starts.
               Bench b(n);
               b.list.SelectFirst(n);
               return Millis([&] { b.view.RemoveSelectedFiles(); });
           }));
    report(("drag " + std::to_string(n / 2) + " rows to a folder").c_str(), Median3([&] {
               Bench b(n);
               b.list.SelectFirst(n / 2);
               return Millis([&] {
                   b.view.BeginDrag();
                   b.view.DropOnFolder("target", false, true);
               });
           }));
    {
        Bench b(n);
        // The process id keeps two runs at the same time out of each other's folder.
        std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") +
                          "/bench-library-view-" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        // Each stream is a temporary, closed at the end of its statement, so all files are
        // complete before the add is timed.
        for (int i = 0; i < 10000; ++i) std::ofstream(dir + "/f" + std::to_string(i) + ".txt") << i;
        b.view.SelectFolder("folder3");
        // Timed once: a repeat on b would start from a model the first add had changed.
        report("add a 10,000-file folder", Millis([&] { b.view.AddFolderPath(dir); }));
        std::filesystem::remove_all(dir);
    }
    {
        Bench b(n);
        b.header.SetSearchText("file1");
        // The runs can share b because the search text stays the same.
        report("search keystroke (Home)", Median3([&] { return Millis([&] { b.view.OnSearchChanged(); }); }));
        printf("  (%zu matches)\n", b.view.Model().LibraryWithFilter().size());
    }
    return 0;
}

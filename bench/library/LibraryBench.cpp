// Loading a library of N entries (the first argument, 100,000 when not given) over real files
// against a bare lstat of the same paths, and saving it against write + fsync + rename of the
// same bytes, alternating in one run. Then, in a fresh process each time (three runs), a load
// in its steps: the time until every entry is in the model (what the view lists), the time
// until the check of the files is done, the memory the loaded model holds and the load's peak.
// Files go below $TRESORA_BENCH_DIR, else the current folder. Prints medians and ratios.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/library/LibraryStore.h"
#include "bench/library/EntryCount.h"
#include "bench/library/LibraryOnDisk.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a and b kRuns times each, alternating which goes first; the medians in ms.
bool Alternate(const std::function<bool()>& a, const std::function<bool()>& b, double& ma,
               double& mb) {
    std::vector<double> ta, tb;
    auto timed = [](const std::function<bool()>& f, std::vector<double>& out) {
        const auto t0 = Clock::now();
        const bool ok = f();
        out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        return ok;
    };
    for (int run = 0; run < kRuns; ++run) {
        const bool ok = run % 2 ? timed(b, tb) && timed(a, ta) : timed(a, ta) && timed(b, tb);
        if (!ok) return false;
    }
    ma = Median(ta);
    mb = Median(tb);
    return true;
}

// The child's side: one load of the library file in its steps, its figures on one line.
int MeasureLoad(const CString& libPath) {
    LibraryBenchDisk::ResetPeak();
    const long base = LibraryBenchDisk::StatusKiB("VmRSS");
    LibraryStore store;
    CSADirRead model;
    LibraryEnv env;
    const auto t0 = Clock::now();
    LibraryLoadResult result = store.BeginLoad(libPath, model);
    const auto t1 = Clock::now();
    store.CheckFiles(env);
    store.EndLoad(model, env, result);
    const auto t2 = Clock::now();
    const long held = LibraryBenchDisk::StatusKiB("VmRSS") - base,
               peak = LibraryBenchDisk::StatusKiB("VmHWM") - base;
    std::printf("%.1f %.1f %.1f %.1f %zu\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t0).count(), held / 1024.0,
                peak / 1024.0, model.Files().size());
    return result.status == LibraryLoadResult::Status::Loaded ? 0 : 1;
}

// Runs MeasureLoad in a fresh process: rows ms, checked ms, held MiB, peak MiB, entries.
bool MeasureLoadInChild(const CString& libPath, double figures[4], size_t& entries) {
    std::string text;
    return LibraryBenchDisk::RunMeasuringChild(libPath, text) &&
           std::sscanf(text.c_str(), "%lf %lf %lf %lf %zu", &figures[0], &figures[1], &figures[2],
                       &figures[3], &entries) == 5;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--measure-load") return MeasureLoad(argv[2]);
    const size_t kEntries = LibraryBenchArgs::EntryCount(argc, argv);
    const char* env = std::getenv("TRESORA_BENCH_DIR");
    const std::string root =
        std::filesystem::absolute(std::string(env && *env ? env : ".") + "/library-bench").string();
    std::vector<CString> paths;
    CSADirRead model;
    if (!LibraryBenchDisk::MakeFiles(root, kEntries, model, &paths)) return 1;
    const CString libPath = root + "/" + kLibraryFileName;
    LibraryStore store;
    if (store.Save(libPath, model) != 0) return 1;
    const std::vector<uint8_t> bytes = LibraryStore::Serialize(model);

    double load = 0, stat = 0, save = 0, raw = 0;
    const bool loadOk = Alternate(
        [&] {
            CSADirRead loaded;
            const LibraryLoadResult r = store.Load(libPath, loaded);
            return r.status == LibraryLoadResult::Status::Loaded &&
                   loaded.Files().size() == kEntries;
        },
        [&] {
            struct stat st {};
            size_t found = 0;
            for (const auto& p : paths) found += ::lstat(p.c_str(), &st) == 0;
            return found == kEntries;
        },
        load, stat);
    // The steps of a load, each in a fresh process.
    std::vector<double> rowsMs, checkedMs, heldMiB, peakMiB;
    for (int run = 0; run < 3; ++run) {
        double figures[4];
        size_t entries = 0;
        if (!MeasureLoadInChild(libPath, figures, entries) || entries != kEntries) return 1;
        rowsMs.push_back(figures[0]);
        checkedMs.push_back(figures[1]);
        heldMiB.push_back(figures[2]);
        peakMiB.push_back(figures[3]);
    }
    const std::string tmp = root + "/raw.tmp", fin = root + "/raw.t2L";
    const bool saveOk = Alternate([&] { return store.Save(libPath, model) == 0; },
                                  [&] {
                                      const int fd = ::open(tmp.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
                                      return fd >= 0 &&
                                             ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
                                             ::fsync(fd) == 0 && ::close(fd) == 0 &&
                                             ::rename(tmp.c_str(), fin.c_str()) == 0;
                                  },
                                  save, raw);
    std::filesystem::remove_all(root);
    if (!loadOk || !saveOk) return 1;
    std::printf("library file: %zu entries, %zu bytes\n", kEntries, bytes.size());
    std::printf("load   %8.1f ms   bare lstat           %8.1f ms   ratio %.2fx (goal <= 1.5x)\n",
                load, stat, load / stat);
    std::printf("load in steps (fresh process, medians of 3): entries in the model %.1f ms, "
                "files checked %.1f ms, held %.1f MiB, peak %.1f MiB\n",
                Median(rowsMs), Median(checkedMs), Median(heldMiB), Median(peakMiB));
    std::printf("save   %8.1f ms   write+fsync+rename   %8.1f ms   ratio %.2fx (goal <= 1.5x)\n",
                save, raw, save / raw);
    return 0;
}

// Loading a library of N entries (the first argument, 100,000 when not given) over real files against a bare lstat of the same paths,
// and saving it against write + fsync + rename of the same bytes, alternating in one run.
// Files go below $TRESORA_BENCH_DIR, else the current folder. Prints medians and ratios.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/library/LibraryStore.h"
#include "bench/library/EntryCount.h"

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

}  // namespace

int main(int argc, char** argv) {
    const size_t kEntries = LibraryBenchArgs::EntryCount(argc, argv);
    const char* env = std::getenv("TRESORA_BENCH_DIR");
    const std::string root =
        std::filesystem::absolute(std::string(env && *env ? env : ".") + "/library-bench").string();
    std::filesystem::remove_all(root);
    std::vector<CString> paths;
    paths.reserve(kEntries);
    CSADirRead model;
    for (size_t i = 0; i < kEntries; ++i) {
        const std::string folder = root + "/d" + std::to_string(i / 1000);
        if (i % 1000 == 0) std::filesystem::create_directories(folder);
        const std::string path = folder + "/document number " + std::to_string(i) + ".t2p";
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        ::close(fd);
        paths.push_back(path);
        CSADirRead::CSAFileEntry e;
        e.path = path;
        e.name = path.substr(path.rfind('/') + 1);
        e.encrypted = true;
        e.typeName = "Tresora encrypted file";
        const CString key = "K" + std::to_string(i % 10);
        e.folderKey = key;
        model.addFileToLibrary(e, key);
    }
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
    std::printf("save   %8.1f ms   write+fsync+rename   %8.1f ms   ratio %.2fx (goal <= 1.5x)\n",
                save, raw, save / raw);
    return 0;
}

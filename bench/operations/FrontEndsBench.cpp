// The windows against the command line on the same work, in one run: every side gets fresh
// files, written and synced before its clock starts, and the sides alternate round by round.
//   1. 2,000 files of 4 KiB in 20 folders encrypted in place,
//   2. one 512 MiB file encrypted in place,
// each by the command line (CommandRunner, as `Tresora2CL -e`), the main window's ribbon
// (ProjectEncryptor through the scripted host) and the file manager's operation window
// (ShellRun without its window); and
//   3. 3,000 files of 4 KiB shredded by the command line (`Tresora2CL -s`) and by the library
//      view (the ribbon's shred);
//   4. 2,000 encrypted files of 4 KiB in 20 folders given a new password by the main window's
//      change of password and the file manager's, against what the command line, which has no
//      change of password, takes for the same: `Tresora2CL -d` and then `-e` with the new one.
// Prints the medians and each window's ratio to the command line. Goals: the encryptions and
// the changes of password within 1.05x, the ribbon shred within 1.1x.
//
//   ./bench/operations/bench_front_ends     # files in $TRESORA_BENCH_DIR, else the current folder;
//                                           # TRESORA_BENCH_ROUNDS (3), TRESORA_BENCH_LARGE_MIB (512)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "TresoraExplorer/ShellRun.h"
#include "app/operations/ProjectChangePassword.h"
#include "app/operations/ProjectEncryptor.h"
#include "app/operations/ScriptedOperationHost.h"
#include "bench/library/ViewSeams.h"
#include "cltool/CommandOptions.h"
#include "cltool/CommandRunner.h"
#include "platform/Prompt.h"

namespace fs = std::filesystem;

namespace {

const char kPassword[] = "bench password";
const char kNewPassword[] = "new bench password";

// Writes size bytes of pseudo-random data to path and syncs it.
void WriteRandom(const std::string& path, size_t size, uint64_t seed) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        perror(path.c_str());
        exit(1);
    }
    std::vector<uint64_t> block(1 << 17);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t done = 0; done < size;) {
        for (uint64_t& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        const size_t n = std::min(size - done, block.size() * sizeof(uint64_t));
        if (::write(fd, block.data(), n) != ssize_t(n)) {
            perror("write");
            exit(1);
        }
        done += n;
    }
    ::fsync(fd);
    ::close(fd);
}

// count files of size bytes spread over folders sub-folders of root; their paths.
std::vector<std::string> MakeTree(const std::string& root, size_t count, size_t folders, size_t size) {
    fs::remove_all(root);
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) {
        const std::string folder = root + "/d" + std::to_string(i % folders);
        fs::create_directories(folder);
        paths.push_back(folder + "/f" + std::to_string(i) + ".dat");
        WriteRandom(paths.back(), size, i + 1);
    }
    ::sync();
    return paths;
}

// Stops the run when a side did not do the whole work: its time would mean nothing.
void Expect(const std::string& root, size_t encrypted, size_t plain, const char* side) {
    size_t t2p = 0, other = 0;
    if (fs::exists(root))
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) (e.path().extension() == ".t2p" ? t2p : other) += 1;
    if (t2p != encrypted || other != plain) {
        fprintf(stderr, "%s left %zu encrypted and %zu other files, not %zu and %zu\n", side, t2p, other,
                encrypted, plain);
        exit(1);
    }
}

double Seconds(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void CommandLine(const char* mode, const std::string& root, const char* password = kPassword) {
    CommandOptions options;
    options.mode = mode;
    options.password.Assign(password);
    options.folders = {root};
    options.log = "false";
    CommandRunner runner(options);
    fflush(stdout);
    // Its lines go nowhere: the terminal is not what is timed.
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    runner.Run();
    fflush(stdout);
    ::dup2(saved, 1);
    ::close(null);
    ::close(saved);
}

// The main window's library rows of the files at paths, all selected, as they stand before
// the user's click: made before the clock starts.
void SelectAll(Tresora::UI::ScriptedOperationHost& host, const std::vector<std::string>& paths,
               const std::string& root) {
    for (const std::string& p : paths)
        host.items.push_back(Tresora::UI::ScriptedOperationHost::MakeItem(p, fs::relative(p, root).string(), "key"));
    for (size_t i = 0; i < paths.size(); ++i) host.selected.push_back(i);
}

void Ribbon(Tresora::UI::ScriptedOperationHost& host) {
    host.dialogAnswer.password = kPassword;
    Tresora::UI::ProjectEncryptor op(host, true);
    op.Run();
}

void FileManager(int mode, const std::string& root) {
    Tresora::Explorer::ShellRun run(mode, {root}, {});
    run.password.Assign(kPassword);
    run.Start();
}

// The library view's change of password of the selected files, kPassword to kNewPassword.
void MainWindowRekey(Tresora::UI::ScriptedOperationHost& host) {
    host.oldPassword = kPassword;
    host.newPassword = kNewPassword;
    Tresora::UI::ProjectChangePassword op(host, true);
    op.Run();
}

void FileManagerRekey(const std::string& root) {
    Tresora::Explorer::ShellRun run(Tresora::Explorer::ShellChangePassword, {root}, {});
    run.oldPassword.Assign(kPassword);
    run.password.Assign(kNewPassword);
    run.Start();
}

struct Yes : Tresora::Platform::Prompt {
    Tresora::Platform::PromptAnswer Show(const Tresora::Platform::PromptRequest&) override {
        return Tresora::Platform::PromptAnswer::Yes;
    }
};

struct AllRows : Tresora::UI::ListHost {
    size_t RowCount() const override { return count; }
    void SetRowCount(size_t n) override { count = n; }
    std::vector<long> SelectedRows() const override {
        std::vector<long> rows(count);
        for (size_t i = 0; i < count; ++i) rows[i] = long(i);
        return rows;
    }
    size_t SelectedRowCount() const override { return count; }
    void SelectOnly(long) override {}
    void FreezeRows(bool) override {}
    void RefreshRows() override {}
    void SetBackground(int, bool) override {}
    size_t count = 0;
};

// The library view with an entry for each path, every row selected.
struct LibraryView {
    ViewBench::NullSeams seams;
    AllRows list;
    Tresora::UI::LibraryController view{"/nonexistent/library"};
    Tresora::UI::PlainHeaderBar header{view.Model()};
    explicit LibraryView(const std::vector<std::string>& paths) {
        view.Attach(seams.With(&list, &header));
        view.ReadLibrary("/nonexistent");
        for (const std::string& p : paths) {
            CSADirRead::CSAFileEntry e;
            e.path = p;
            e.name = fs::path(p).filename().string();
            e.size = 4096;
            view.AddEntryToLibrary(e, "folder");
        }
        view.SelectFolder(Tresora::UI::kHomeFolderKey);
    }
};

void Report(const char* work, const std::vector<std::pair<const char*, double>>& sides, double goal) {
    printf("\n%s\n", work);
    const double peer = sides.front().second;
    for (const auto& [name, t] : sides) {
        if (t == peer && name == sides.front().first) printf("  %-28s %8.3f s\n", name, t);
        else printf("  %-28s %8.3f s  %5.2fx  %s\n", name, t, t / peer, t / peer <= goal ? "ok" : "OVER");
    }
}

}  // namespace

int main() {
    const char* where = getenv("TRESORA_BENCH_DIR");
    const std::string base = fs::absolute(where && *where ? where : ".").string() + "/front-ends-bench";
    const int rounds = getenv("TRESORA_BENCH_ROUNDS") ? atoi(getenv("TRESORA_BENCH_ROUNDS")) : 3;
    const size_t largeMiB = getenv("TRESORA_BENCH_LARGE_MIB") ? size_t(atol(getenv("TRESORA_BENCH_LARGE_MIB"))) : 512;
    // The suite's settings and state go to a scratch home of their own.
    const std::string home = base + "/home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(v, (home + "/" + v).c_str(), 1);
    Tresora::Platform::SetPrompt(std::make_shared<Yes>());
    const std::string root = base + "/work";

    struct Work {
        const char* name;
        size_t count, folders, size;
    };
    const Work works[] = {{"2,000 files of 4 KiB in 20 folders, encrypted", 2000, 20, 4096},
                          {"one file, encrypted", 1, 1, largeMiB << 20}};
    for (const Work& w : works) {
        std::vector<double> cl, ribbon, fm;
        // The sides take turns at going first (see the change of password below).
        const std::function<void()> sides[] = {
            [&] {
                MakeTree(root, w.count, w.folders, w.size);
                cl.push_back(Seconds([&] { CommandLine("encrypt", root); }));
                Expect(root, w.count, 0, "Tresora2CL -e");
            },
            [&] {
                const auto paths = MakeTree(root, w.count, w.folders, w.size);
                Tresora::UI::ScriptedOperationHost host;
                SelectAll(host, paths, root);
                ribbon.push_back(Seconds([&] { Ribbon(host); }));
                Expect(root, w.count, 0, "the main window");
            },
            [&] {
                MakeTree(root, w.count, w.folders, w.size);
                fm.push_back(Seconds([&] { FileManager(Tresora::Explorer::ShellEncrypt, root); }));
                Expect(root, w.count, 0, "the file manager");
            },
        };
        for (int r = 0; r < rounds; ++r)
            for (size_t k = 0; k < std::size(sides); ++k) sides[(size_t(r) + k) % std::size(sides)]();
        char title[128];
        snprintf(title, sizeof title, "%s (%zu MiB each; medians of %d)", w.name, w.size >> 20, rounds);
        Report(w.size >= (1 << 20) ? title : w.name,
               {{"Tresora2CL -e", Median(cl)}, {"main window (ribbon)", Median(ribbon)},
                {"file manager", Median(fm)}},
               1.05);
    }
    {
        std::vector<double> cl, view;
        for (int r = 0; r < rounds; ++r) {
            MakeTree(root, 3000, 20, 4096);
            cl.push_back(Seconds([&] { CommandLine("shred", root); }));
            Expect(root, 0, 0, "Tresora2CL -s");
            const auto paths = MakeTree(root, 3000, 20, 4096);
            LibraryView library(paths);
            view.push_back(Seconds([&] { library.view.ShredSelectedFiles(); }));
            Expect(root, 0, 0, "the library view");
        }
        Report("3,000 files of 4 KiB, shredded", {{"Tresora2CL -s", Median(cl)}, {"ribbon (library view)", Median(view)}},
               1.1);
    }
    {
        std::vector<double> cl, window, fm;
        // The files encrypted under kPassword before the clock starts.
        auto encrypted = [&] {
            MakeTree(root, 2000, 20, 4096);
            CommandLine("encrypt", root);
            Expect(root, 2000, 0, "Tresora2CL -e");
            ::sync();
        };
        // Each side removes and makes thousands of files, and the file system looks harder for
        // a free inode right after many were deleted: the sides take turns at going first.
        const std::function<void()> sides[] = {
            [&] {
                encrypted();
                cl.push_back(Seconds([&] {
                    CommandLine("decrypt", root);
                    CommandLine("encrypt", root, kNewPassword);
                }));
                Expect(root, 2000, 0, "Tresora2CL -d, -e");
            },
            [&] {
                encrypted();
                std::vector<std::string> paths;
                for (const auto& e : fs::recursive_directory_iterator(root))
                    if (e.is_regular_file()) paths.push_back(e.path().string());
                Tresora::UI::ScriptedOperationHost host;
                SelectAll(host, paths, root);
                window.push_back(Seconds([&] { MainWindowRekey(host); }));
                Expect(root, 2000, 0, "the main window");
            },
            [&] {
                encrypted();
                fm.push_back(Seconds([&] { FileManagerRekey(root); }));
                Expect(root, 2000, 0, "the file manager");
            },
        };
        for (int r = 0; r < rounds; ++r)
            for (size_t k = 0; k < std::size(sides); ++k) sides[(size_t(r) + k) % std::size(sides)]();
        Report("2,000 encrypted files of 4 KiB in 20 folders, password changed",
               {{"Tresora2CL -d, then -e", Median(cl)}, {"main window", Median(window)}, {"file manager", Median(fm)}},
               1.05);
    }
    fs::remove_all(base);
    return 0;
}

// The encrypt operation in place (encrypt, commit in durable batches, shred the plaintext)
// against what a script would do with standard tools for each file: openssl enc
// -aes-256-cbc -pbkdf2, sync of the output, shred -n 0 -z -u of the plaintext; and the zip
// operation against openssl enc of each file, zip -q -0 and sync. Both sides get the same
// fresh files (written and synced before the clock starts). The change of password re-keys
// one large encrypted file against openssl enc -d piped into openssl enc, sync and mv over
// the old file. The suite's operations run in a child process whose peak resident memory is
// shown (peak_MiB); over 32 MiB is an error.
//
//   bench_operations [--benchmark_...]    files go to $TRESORA_BENCH_DIR, else the current folder
//   TRESORA_BENCH_SMALL=N (2000 files of 16 KiB), TRESORA_BENCH_LARGE_MIB=M (4 files of 256 MiB),
//   TRESORA_BENCH_REKEY_MIB=M (one file of 1024 MiB)
//
// The settings the suite reads go to a temporary folder, never to the user's own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/operations/ProjectChangePassword.h"
#include "app/operations/ProjectEncryptor.h"
#include "app/operations/ProjectZip.h"
#include "app/operations/ScriptedOperationHost.h"
#include "platform/Process.h"

namespace {

size_t EnvSize(const char* name, size_t fallback) {
    const char* v = getenv(name);
    return v && *v ? size_t(std::stoull(v)) : fallback;
}

std::string Folder() {
    const char* dir = getenv("TRESORA_BENCH_DIR");
    return (dir && *dir ? std::string(dir) : std::filesystem::current_path().string()) + "/tresora-ops-bench";
}

// count files of size bytes, synced, in a fresh folder.
std::vector<std::string> MakeFiles(size_t count, size_t size) {
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    std::vector<char> block(std::min<size_t>(size, 1048576) + 1);
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(1 + i % 251);
    std::vector<std::string> paths;
    for (size_t n = 0; n < count; ++n) {
        std::string path = Folder() + "/file" + std::to_string(n) + ".dat";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) abort();
        for (size_t done = 0; done < size;) {
            size_t piece = std::min(size - done, block.size() - 1);
            if (write(fd, block.data(), piece) != ssize_t(piece)) abort();
            done += piece;
        }
        if (fsync(fd) != 0) abort();
        close(fd);
        paths.push_back(path);
    }
    sync();
    return paths;
}

// The command ran to its end and exited with 0.
bool Run(const std::vector<std::string>& args) { return Tresora::Platform::RunProcess(args) == 0; }

// The peak resident memory a process may reach while it runs an operation on large files.
constexpr double kPeakLimitMiB = 32;

// A line "<key> <n> kB" of /proc/self/status, in KiB.
long StatusKiB(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// Runs work in a child process (true: it succeeded) and records the child's peak resident
// memory from the start of work; the memory the benchmark itself holds before is not counted
// out, so the figure is an upper bound.
void RunMeasured(benchmark::State& state, const std::function<bool()>& work) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    const pid_t pid = fork();
    if (pid < 0) abort();
    if (pid == 0) {
        close(fds[0]);
        // The peak counts from here, not from the parent's own.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long figures[2] = {StatusKiB("VmRSS"), work() ? StatusKiB("VmHWM") : -1};
        if (write(fds[1], figures, sizeof figures) != ssize_t(sizeof figures)) _exit(3);
        const bool ok = figures[1] >= 0;
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    long figures[2] = {-1, -1};
    const bool got = read(fds[0], figures, sizeof figures) == ssize_t(sizeof figures);
    close(fds[0]);
    int status = 0;
    const bool done = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!got || !done) {
        state.SkipWithError("operation failed");
        return;
    }
    const double mib = double(figures[1]) / 1024;
    state.counters["base_MiB"] = double(figures[0]) / 1024;  // resident before the work
    state.counters["peak_MiB"] = std::max<double>(state.counters["peak_MiB"], mib);
    if (mib > kPeakLimitMiB) state.SkipWithError("peak resident memory over 32 MiB");
}

// A host listing fresh files, with the password its dialog gives.
Tresora::UI::ScriptedOperationHost HostFor(size_t count, size_t size) {
    Tresora::UI::ScriptedOperationHost host;
    for (const auto& p : MakeFiles(count, size))
        host.items.push_back(Tresora::UI::ScriptedOperationHost::MakeItem(p, p, "bench"));
    host.dialogAnswer.password = "bench password 1";
    return host;
}

void EncryptOperation(benchmark::State& state, size_t count, size_t size) {
    for (auto _ : state) {
        state.PauseTiming();
        Tresora::UI::ScriptedOperationHost host = HostFor(count, size);
        state.ResumeTiming();
        Tresora::UI::ProjectEncryptor op(host, false);
        op.Run();
        if (host.summaries.size() != 1 || host.summaries[0].level != 0) state.SkipWithError("encryption failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * count * size));
}

void Peer(benchmark::State& state, size_t count, size_t size) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> paths = MakeFiles(count, size);
        state.ResumeTiming();
        for (const auto& p : paths) {
            if (!Run({"openssl", "enc", "-aes-256-cbc", "-pbkdf2", "-pass", "pass:bench password 1", "-in", p, "-out",
                      p + ".enc"}) ||
                !Run({"sync", p + ".enc"}) || !Run({"shred", "-n", "0", "-z", "-u", p})) {
                state.SkipWithError("peer failed");
                break;
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * count * size));
}

// The zip operation: encrypted copies of the files stored in one archive beside them.
void ZipOperation(benchmark::State& state, size_t count, size_t size) {
    for (auto _ : state) {
        state.PauseTiming();
        Tresora::UI::ScriptedOperationHost host = HostFor(count, size);
        host.dialogAnswer.path = Folder() + "/archive.zip";
        state.ResumeTiming();
        RunMeasured(state, [&host] {
            Tresora::UI::ProjectZip op(host, false);
            op.Run();
            return host.summaries.size() == 1 && host.summaries[0].level == 0;
        });
    }
    state.SetBytesProcessed(int64_t(state.iterations() * count * size));
}

// The same with standard tools: openssl enc of each file, zip -q -0 of the copies, sync of the
// archive, the copies removed.
void ZipPeer(benchmark::State& state, size_t count, size_t size) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> paths = MakeFiles(count, size);
        state.ResumeTiming();
        std::vector<std::string> zip = {"zip", "-q", "-0", "-j", Folder() + "/archive.zip"};
        bool ok = true;
        for (const auto& p : paths) {
            ok = ok && Run({"openssl", "enc", "-aes-256-cbc", "-pbkdf2", "-pass", "pass:bench password 1", "-in", p,
                            "-out", p + ".enc"});
            zip.push_back(p + ".enc");
        }
        ok = ok && Run(zip) && Run({"sync", Folder() + "/archive.zip"});
        for (const auto& p : paths) ::unlink((p + ".enc").c_str());
        if (!ok) state.SkipWithError("peer failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * count * size));
}

// The change of password of one large encrypted file: re-keyed in chunks into a staged file
// that replaces the old one.
void RekeyOperation(benchmark::State& state, size_t size) {
    for (auto _ : state) {
        state.PauseTiming();
        Tresora::UI::ScriptedOperationHost made = HostFor(1, size);
        {
            Tresora::UI::ProjectEncryptor encrypt(made, false);
            encrypt.Run();
        }
        Tresora::UI::ScriptedOperationHost host;
        const std::string path = made.items[0].path;
        host.items.push_back(Tresora::UI::ScriptedOperationHost::MakeItem(path, path, "bench"));
        host.selected = {0};
        host.oldPassword = "bench password 1";
        host.newPassword = "bench password 2";
        if (made.summaries.size() != 1 || made.summaries[0].level != 0 || !path.ends_with(".t2p")) {
            state.SkipWithError("encryption failed");
            break;
        }
        sync();
        state.ResumeTiming();
        RunMeasured(state, [&host] {
            Tresora::UI::ProjectChangePassword op(host, true);
            op.Run();
            return host.summaries.empty() && !host.questions.empty() &&
                   host.questions.back() == "The selected files have been updated with your new password";
        });
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size));
}

// The same with standard tools, the plaintext never on the disk: openssl enc -d piped into
// openssl enc under the new password, sync of the new file, mv over the old one.
void RekeyPeer(benchmark::State& state, size_t size) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string plain = MakeFiles(1, size)[0];
        const std::string path = plain + ".enc";
        if (!Run({"openssl", "enc", "-aes-256-cbc", "-pbkdf2", "-pass", "pass:bench password 1", "-in", plain, "-out",
                  path})) {
            state.SkipWithError("peer failed");
            break;
        }
        ::unlink(plain.c_str());
        sync();
        state.ResumeTiming();
        if (!Run({"sh", "-c",
                  "openssl enc -d -aes-256-cbc -pbkdf2 -pass 'pass:bench password 1' -in \"$1\" | "
                  "openssl enc -aes-256-cbc -pbkdf2 -pass 'pass:bench password 2' -out \"$1.new\" && "
                  "sync \"$1.new\" && mv \"$1.new\" \"$1\"",
                  "sh", path}))
            state.SkipWithError("peer failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size));
}

}  // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/tresora-ops-bench.XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    const std::string home = tmpl;
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    const size_t small = EnvSize("TRESORA_BENCH_SMALL", 2000);
    const size_t largeMiB = EnvSize("TRESORA_BENCH_LARGE_MIB", 256);
    // Alternating the two keeps the disk's state comparable between them.
    for (auto [name, count, size] : {std::tuple{"small", small, size_t(16384)}, {"large", size_t(4), largeMiB << 20}}) {
        benchmark::RegisterBenchmark((std::string("Tresora/") + name).c_str(), EncryptOperation, count, size)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark((std::string("OpensslSyncShred/") + name).c_str(), Peer, count, size)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark((std::string("Zip/") + name).c_str(), ZipOperation, count, size)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark((std::string("OpensslZipSync/") + name).c_str(), ZipPeer, count, size)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }
    const size_t rekeyMiB = EnvSize("TRESORA_BENCH_REKEY_MIB", 1024);
    benchmark::RegisterBenchmark("ChangePassword/rekey", RekeyOperation, rekeyMiB << 20)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("OpensslPipeSyncMv/rekey", RekeyPeer, rekeyMiB << 20)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    std::filesystem::remove_all(home, ec);
    return 0;
}

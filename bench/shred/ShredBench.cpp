// CSecureDelete against coreutils shred: both get a fresh 256 MiB file (written and synced
// before the clock starts) and must leave it overwritten, renamed and deleted.
//
//   bench_shred [--benchmark_...]        files go to $TRESORA_BENCH_DIR, else the current folder
//
// The settings the shredder reads go to a temporary folder, never to the user's own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/shred/CSecureDelete.h"

extern char** environ;

namespace {

constexpr size_t kFileSize = 256u * 1048576;

std::string BenchFolder() {
    const char* dir = getenv("TRESORA_BENCH_DIR");
    return dir && *dir ? dir : std::filesystem::current_path().string();
}

// A file of kFileSize non-zero bytes, on the disk before it is returned.
std::string MakeVictim() {
    std::string path = BenchFolder() + "/tresora-shred-bench.dat";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) abort();
    std::vector<char> block(1048576);
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(1 + i % 251);
    for (size_t done = 0; done < kFileSize; done += block.size())
        if (write(fd, block.data(), block.size()) != ssize_t(block.size())) abort();
    if (fsync(fd) != 0) abort();
    close(fd);
    return path;
}

void BM_CSecureDelete(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = MakeVictim();
        CSecureDelete shredder;
        shredder.passes = uint32_t(state.range(0));
        state.ResumeTiming();
        if (!shredder.DeleteFileSecurely(path)) state.SkipWithError("shredding failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize) * state.range(0));
}

void BM_CoreutilsShred(benchmark::State& state) {
    std::string passes = "-n" + std::to_string(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = MakeVictim();
        char* argv[] = {const_cast<char*>("shred"), passes.data(), const_cast<char*>("-u"),
                        path.data(), nullptr};
        state.ResumeTiming();
        pid_t pid;
        int status = 0;
        if (posix_spawnp(&pid, "shred", nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("coreutils shred failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize) * state.range(0));
}

// Alternating the two keeps the disk's state comparable between them.
BENCHMARK(BM_CSecureDelete)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CoreutilsShred)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CSecureDelete)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CoreutilsShred)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/tresora-shred-bench.XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    std::string home = tmpl;
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}

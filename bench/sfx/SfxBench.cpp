// Writing a self-extracting file (the operation: encrypted copies of the files, then the stub
// and the archive, staged, synced and renamed into place) with the stub built here against the
// stub of the build before the stub carried its libraries, in the same run, alternating. The
// peer's stub is a file: TRESORA_BENCH_PEER_STUB (see README.md for how to build it).
//
//   bench_sfx [--benchmark_...]     files go to $TRESORA_BENCH_DIR, else the current folder
//   TRESORA_BENCH_SFX_MIB=M         the large case: 4 files of M MiB (default 64)
//
// Each result shows the size of the file written (run_MiB). The settings the suite reads go to
// a temporary folder, never to the user's own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/operations/ProjectSelfExtractor.h"
#include "app/operations/ScriptedOperationHost.h"
#include "core/sfx/SelfExtractor.h"
#include "extractor/ExtractorStub.h"

namespace {

std::string Folder() {
    const char* dir = getenv("TRESORA_BENCH_DIR");
    return (dir && *dir ? std::string(dir) : std::filesystem::current_path().string()) +
           "/tresora-sfx-bench";
}

// count files of size bytes, synced, in a fresh folder.
std::vector<std::string> MakeFiles(size_t count, size_t size) {
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(1 + i % 251);
    std::vector<std::string> paths;
    for (size_t n = 0; n < count; ++n) {
        const std::string path = Folder() + "/file" + std::to_string(n) + ".dat";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) abort();
        for (size_t done = 0; done < size;) {
            const size_t piece = std::min(size - done, block.size());
            if (write(fd, block.data(), piece) != ssize_t(piece)) abort();
            done += piece;
        }
        if (fsync(fd) != 0) abort();
        close(fd);
        paths.push_back(path);
    }
    return paths;
}

const std::vector<unsigned char>& PeerStub() {
    static const std::vector<unsigned char> stub = [] {
        const char* path = getenv("TRESORA_BENCH_PEER_STUB");
        std::ifstream in(path ? path : "", std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }();
    return stub;
}

void UseStub(bool peer) {
    if (!peer) {
        InstallExtractorStub();
        return;
    }
    CSelfExtractor::SetStubProvider([](int) -> std::span<const unsigned char> {
        return {PeerStub().data(), PeerStub().size()};
    });
}

// One self-extracting file of count files of size bytes, by the operation.
void WriteSfx(benchmark::State& state, bool peer, size_t count, size_t size) {
    if (peer && PeerStub().empty()) {
        state.SkipWithError("TRESORA_BENCH_PEER_STUB names no stub");
        return;
    }
    const char* dir = getenv("TRESORA_BENCH_DIR");
    const std::string settings =
        (dir && *dir ? std::string(dir) : std::filesystem::current_path().string()) +
        "/tresora-sfx-settings";
    std::filesystem::create_directories(settings);
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
    UseStub(peer);
    const std::string out = Folder() + "/files.run";
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> files = MakeFiles(count, size);
        Tresora::UI::ScriptedOperationHost host;
        for (const std::string& f : files) {
            host.items.push_back(Tresora::UI::ScriptedOperationHost::MakeItem(
                f, std::filesystem::path(f).filename().string(), "bench"));
            host.selected.push_back(host.items.size() - 1);
        }
        host.dialogAnswer.password = "bench password";
        host.dialogAnswer.path = out;
        Tresora::UI::ProjectSelfExtractor op(host, true);
        state.ResumeTiming();
        op.Run();
        state.PauseTiming();
        state.counters["run_MiB"] = double(std::filesystem::file_size(out)) / (1 << 20);
        state.ResumeTiming();
    }
    CSelfExtractor::SetStubProvider(nullptr);
    std::filesystem::remove_all(Folder());
}

size_t LargeBytes() {
    const char* v = getenv("TRESORA_BENCH_SFX_MIB");
    return (v && *v ? size_t(std::stoull(v)) : 64) << 20;
}

void BM_SmallFile_Peer(benchmark::State& s) { WriteSfx(s, true, 1, 16 << 10); }
void BM_SmallFile_Tresora(benchmark::State& s) { WriteSfx(s, false, 1, 16 << 10); }
void BM_LargeFiles_Peer(benchmark::State& s) { WriteSfx(s, true, 4, LargeBytes()); }
void BM_LargeFiles_Tresora(benchmark::State& s) { WriteSfx(s, false, 4, LargeBytes()); }

}  // namespace

// Alternating, so that both sides see the same load.
BENCHMARK(BM_SmallFile_Peer)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_SmallFile_Tresora)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_LargeFiles_Peer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_LargeFiles_Tresora)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

BENCHMARK_MAIN();

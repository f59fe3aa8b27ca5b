// The file engine against "openssl enc -aes-256-cbc" on the same 256 MiB file (in the page
// cache, written and synced before the clock starts). Both sides read the whole file, encrypt
// or decrypt it with AES-256-CBC and leave a complete output fsync'd on the disk with its
// folder fsync'd:
//   engine:  FileEncryptor::ProcessFile (key derived once, outside the clock) writes
//            plain.dat.t2p; FileDecryptor::ProcessFile writes it back into out/ (the .t2p
//            stays). The engine syncs file and folder itself.
//   openssl: openssl enc [-d] -aes-256-cbc -K .. -iv .. -in .. -out .., then fsync of the
//            output and of its folder by this program.
// Then the engine's peak memory (ru_maxrss of a fresh process) for a 1 GiB file, encrypted
// and decrypted.
//
//   bench_engine [--benchmark_...]     files go to $TRESORA_BENCH_DIR, else the current folder
//   bench_engine --peak FILE           encrypt and decrypt FILE, print the peak RSS in KiB
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/settings/CipherSettings.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"

using namespace Tresora::Security;

namespace {

constexpr size_t kFileSize = 256u << 20;
constexpr size_t kPeakFileSize = 1024u << 20;
const char kPassword[] = "benchmark password";
// The openssl side's key and vector (the engine derives its own key from the password).
const char kKeyHex[] = "B301920B66DA4FA08DF226955552A056B201A20C610C3FE13305B3E2867DA7E1";
const char kIvHex[] = "000102030405060708090A0B0C0D0E0F";

std::string g_folder;
std::map<std::string, std::vector<double>> g_seconds;

std::string Path(const std::string& name) { return g_folder + "/" + name; }

void SyncPath(const std::string& path, bool folder) {
    int fd = open(path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) abort();
    close(fd);
}

// A file of size pseudo-random bytes, on the disk before it is returned.
void MakeFile(const std::string& path, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) abort();
    std::vector<char> block(1 << 20);
    uint32_t x = 12345;
    for (size_t done = 0; done < size; done += block.size()) {
        for (char& c : block) x = x * 1664525u + 1013904223u, c = char(x >> 24);
        if (write(fd, block.data(), block.size()) != ssize_t(block.size())) abort();
    }
    if (fsync(fd) != 0) abort();
    close(fd);
}

// The command ran to its end and exited with 0.
bool Run(const std::vector<std::string>& args) { return Tresora::Platform::RunProcess(args) == 0; }

template <typename Fn>
void Timed(benchmark::State& state, const char* name, Fn body, const std::string& cleanup) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!body()) {
            state.SkipWithError("failed");
            return;
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        g_seconds[name].push_back(took.count());
        state.PauseTiming();
        std::filesystem::remove(cleanup);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void BM_EngineEncrypt(benchmark::State& state) {
    CFile file;
    FileEncryptor engine(&file, false, kPassword, CipherSettings(CipherAES, HashSHA256, 32, 6));
    Timed(state, "encrypt engine", [&] {
        std::string path = Path("plain.dat"), hint;
        return engine.ProcessFile(path, hint, false, "") == 0;
    }, Path("plain.dat.t2p"));
}

void BM_OpensslEncrypt(benchmark::State& state) {
    Timed(state, "encrypt openssl", [&] {
        bool ok = Run({"openssl", "enc", "-aes-256-cbc", "-K", kKeyHex, "-iv", kIvHex, "-in",
                       Path("plain.dat"), "-out", Path("peer.enc")});
        SyncPath(Path("peer.enc"), false);
        SyncPath(g_folder, true);
        return ok;
    }, Path("peer.enc"));
}

void BM_EngineDecrypt(benchmark::State& state) {
    CFile file;
    FileDecryptor engine(&file, 0, kPassword);
    engine.toDestination = true;
    Timed(state, "decrypt engine", [&] {
        std::string path = Path("cipher.t2p"), hint;
        return engine.ProcessFile(path, hint, false, Path("out")) == 0;
    }, Path("out/plain.dat"));
}

void BM_OpensslDecrypt(benchmark::State& state) {
    Timed(state, "decrypt openssl", [&] {
        bool ok = Run({"openssl", "enc", "-d", "-aes-256-cbc", "-K", kKeyHex, "-iv", kIvHex, "-in",
                       Path("cipher.enc"), "-out", Path("peer.dec")});
        SyncPath(Path("peer.dec"), false);
        SyncPath(g_folder, true);
        return ok;
    }, Path("peer.dec"));
}

// Alternating the two sides keeps the disk's state comparable between them.
BENCHMARK(BM_EngineEncrypt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_OpensslEncrypt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_EngineDecrypt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_OpensslDecrypt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Encrypts and then decrypts path in this process, one engine at a time as a batch
// operation would, and returns the peak resident set in KiB.
int PeakChild(const std::string& path) {
    CFile file;
    std::string p = path, hint;
    {
        FileEncryptor encryptor(&file, false, kPassword,
                                CipherSettings(CipherAES, HashSHA256, 32, 6));
        if (encryptor.ProcessFile(p, hint, false, "") != 0) return 1;
    }
    {
        FileDecryptor decryptor(&file, 0, kPassword);
        decryptor.toDestination = true;
        std::string folder = std::filesystem::path(path).parent_path().string() + "/peak-out";
        if (decryptor.ProcessFile(p, hint, false, folder) != 0) return 1;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("%ld\n", usage.ru_maxrss);
    return 0;
}

// The peak of a fresh process of this program (not a fork, which would share this one's pages).
long PeakOfFreshProcess(const std::string& path) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string out = Path("peak.txt");
    std::string cmd = "'" + self + "' --peak '" + path + "' > '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return -1;
    FILE* f = fopen(out.c_str(), "r");
    long kib = -1;
    if (f && fscanf(f, "%ld", &kib) != 1) kib = -1;
    if (f) fclose(f);
    return kib;
}

std::string MakeTempHome() {
    char tmpl[] = "/tmp/tresora-engine-bench.XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    std::string home = tmpl;
    // The engine reads its settings from here, never from the user's own.
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    return home;
}

}  // namespace

int main(int argc, char** argv) {
    std::string home = MakeTempHome();
    if (argc == 3 && std::string(argv[1]) == "--peak") {
        int rc = PeakChild(argv[2]);
        std::filesystem::remove_all(home);
        return rc;
    }
    const char* dir = getenv("TRESORA_BENCH_DIR");
    std::string base = dir && *dir ? dir : std::filesystem::current_path().string();
    g_folder = base + "/tresora-engine-bench";
    std::filesystem::remove_all(g_folder);
    std::filesystem::create_directories(g_folder + "/out");

    // The inputs of the decryption sides: the same plaintext encrypted by each.
    MakeFile(Path("plain.dat"), kFileSize);
    {
        CFile file;
        std::string p = Path("plain.dat"), hint;
        FileEncryptor engine(&file, false, kPassword, CipherSettings(CipherAES, HashSHA256, 32, 6));
        if (engine.ProcessFile(p, hint, false, "") != 0) return 2;
        std::filesystem::rename(p, Path("cipher.t2p"));
        if (!Run({"openssl", "enc", "-aes-256-cbc", "-K", kKeyHex, "-iv", kIvHex, "-in",
                  Path("plain.dat"), "-out", Path("cipher.enc")}))
            return 2;
        SyncPath(Path("cipher.enc"), false);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    printf("\nmedian seconds and ratio (engine / openssl):\n");
    for (const char* op : {"encrypt", "decrypt"}) {
        double engine = Median(g_seconds[std::string(op) + " engine"]);
        double peer = Median(g_seconds[std::string(op) + " openssl"]);
        printf("  %s: engine %.3f s, openssl %.3f s, ratio %.2fx\n", op, engine, peer,
               peer > 0 ? engine / peer : 0.0);
    }
    std::filesystem::remove_all(g_folder + "/out");
    std::filesystem::create_directories(g_folder);
    for (const char* name : {"plain.dat", "cipher.t2p", "cipher.enc", "peer.enc", "peer.dec"})
        std::filesystem::remove(Path(name));

    MakeFile(Path("big.dat"), kPeakFileSize);
    long kib = PeakOfFreshProcess(Path("big.dat"));
    printf("peak resident memory, 1 GiB file encrypted and decrypted: %.1f MiB\n", kib / 1024.0);
    std::filesystem::remove_all(g_folder);
    std::filesystem::remove_all(home);
    return kib > 0 && kib < 32 * 1024 ? 0 : 1;
}

// AES-256-CBC and Blowfish-CBC throughput of the suite's ciphers (libcrypto underneath)
// against OpenSSL EVP, and against Nettle (the other candidate library), on the same 64 MiB,
// all fed in the 5 MiB pieces the cipher modes use; the cost of one strengthened key; and a
// whole CBCMode file call, counting allocations. Run with
// OPENSSL_ia32cap=~0x200000000000000:~0x20000000 for libcrypto's code for processors without
// AES and SHA instructions.
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/crypto/AES.h"
#include "core/crypto/Blowfish.h"
#include "core/crypto/CBCMode.h"
#include "core/crypto/InitVector.h"
#include "core/crypto/MD5.h"
#include "core/crypto/sha2.h"

#ifdef TRESORA_BENCH_NETTLE
#include <nettle/aes.h>
#include <nettle/blowfish.h>
#include <nettle/cbc.h>
#include <nettle/sha2.h>
#endif

using namespace Tresora::Security;

// Every C++ allocation of the process is counted, to show that a file call allocates nothing
// per chunk or block.
static std::atomic<size_t> g_allocations{0};
// The default array new goes through this one, so arrays are counted too. Relaxed order is enough,
// since the counter guards no other data.
void* operator new(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a lack of memory, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both forms must use free, because the replaced operator new takes its memory from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// A multiple of 16, so the data is whole blocks for AES and Blowfish alike and needs no padding.
constexpr size_t kTotal = 64u << 20;
constexpr size_t kPiece = size_t(ICipherMode::kChunkSize);

// The input, key and IV that the throughput benchmarks share. The fixed seed gives the same bytes
// in every run, so the figures of different runs and libraries compare like with like.
struct Buffers {
    std::vector<unsigned char> in, out;
    unsigned char key[32], iv[16];
    Buffers() : in(kTotal), out(kTotal + 64) {
        std::mt19937 rng(1);
        for (auto& b : in) b = (unsigned char)rng();
        for (auto& b : key) b = (unsigned char)rng();
        for (auto& b : iv) b = (unsigned char)rng();
    }
};

// Built on the first call and kept until the program ends. The benchmarks call this before their
// timed loops, so filling the buffers is not measured.
Buffers& Data() {
    static Buffers buffers;
    return buffers;
}

// The timed loop of the throughput benchmarks: one iteration passes the whole input through fn,
// piece by piece, each piece going to the same offset in the output. Key setup belongs before the
// call, so that only the cipher work is timed.
template <class Fn>
void RunPieces(benchmark::State& state, Fn&& fn) {
    Buffers& d = Data();
    for (auto _ : state) {
        // With pieces of 5 MiB, twelve full ones cover 60 MiB and min cuts the last to the
        // remaining 4 MiB.
        for (size_t off = 0; off < kTotal; off += kPiece) fn(d.in.data() + off, d.out.data() + off, std::min(kPiece, kTotal - off));
        // Makes the compiler treat the output as read, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    // The library derives bytes_per_second from this, the counter RatioReporter compares.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

void TresoraCbc(benchmark::State& state, IBlockCipher& cipher, bool encrypt) {
    Buffers& d = Data();
    cipher.SetKey(d.key, 32);
    // A copy, so the shared IV stays as generated whatever the cipher does with its chaining
    // value. It has room for the 16 bytes of AES and the 8 of Blowfish, and is not reset between
    // iterations.
    unsigned char chain[16];
    std::memcpy(chain, d.iv, 16);
    RunPieces(state, [&](const unsigned char* in, unsigned char* out, size_t n) {
        if (encrypt)
            cipher.EncryptCBC(in, out, n, chain);
        else
            cipher.DecryptCBC(in, out, n, chain);
    });
}

// Runs the same pieces through an EVP context, which keeps the chaining value itself from one
// update to the next. A null type, as BlowfishCbc gives when the cipher cannot be fetched, marks
// the benchmark as skipped.
void OpenSslCbc(benchmark::State& state, const EVP_CIPHER* type, int keyLength, bool encrypt) {
    if (!type) {
        state.SkipWithError("cipher not available in OpenSSL");
        return;
    }
    Buffers& d = Data();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The order matters: the cipher is chosen without a key, then the key length is set, and only
    // then is the key given. Blowfish would otherwise take its default of 16 bytes; for AES-256
    // the 32 changes nothing.
    EVP_CipherInit_ex(ctx, type, nullptr, nullptr, nullptr, encrypt);
    EVP_CIPHER_CTX_set_key_length(ctx, keyLength);
    EVP_CipherInit_ex(ctx, nullptr, nullptr, d.key, d.iv, encrypt);
    // With padding off, whole blocks in give as many bytes out, and decryption holds back no last
    // block; so no final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    RunPieces(state, [&](const unsigned char* in, unsigned char* out, size_t n) {
        int written = 0;
        EVP_CipherUpdate(ctx, out, &written, in, int(n));
    });
    EVP_CIPHER_CTX_free(ctx);
}

const EVP_CIPHER* BlowfishCbc() {
    // OpenSSL 3 keeps Blowfish in its legacy provider.
    static const EVP_CIPHER* cipher = [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        // Loading a provider explicitly turns off the automatic loading of the default one, so it
        // is loaded by hand too.
        OSSL_PROVIDER_load(nullptr, "default");
        return EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr);
    }();
    return cipher;
}

// The names are part of the report: RatioReporter pairs results by the text before _Tresora,
// _OpenSSL or _Nettle. A function renamed on one side only drops out of the ratios.
void AES256_CBC_Encrypt_Tresora(benchmark::State& s) { AES a; TresoraCbc(s, a, true); }
void AES256_CBC_Encrypt_OpenSSL(benchmark::State& s) { OpenSslCbc(s, EVP_aes_256_cbc(), 32, true); }
void AES256_CBC_Decrypt_Tresora(benchmark::State& s) { AES a; TresoraCbc(s, a, false); }
void AES256_CBC_Decrypt_OpenSSL(benchmark::State& s) { OpenSslCbc(s, EVP_aes_256_cbc(), 32, false); }
void Blowfish_CBC_Encrypt_Tresora(benchmark::State& s) { Blowfish b; TresoraCbc(s, b, true); }
void Blowfish_CBC_Encrypt_OpenSSL(benchmark::State& s) { OpenSslCbc(s, BlowfishCbc(), 32, true); }
void Blowfish_CBC_Decrypt_Tresora(benchmark::State& s) { Blowfish b; TresoraCbc(s, b, false); }
void Blowfish_CBC_Decrypt_OpenSSL(benchmark::State& s) { OpenSslCbc(s, BlowfishCbc(), 32, false); }

#ifdef TRESORA_BENCH_NETTLE
// Nettle: AES-256-CBC with its own CBC encryption and generic CBC decryption; Blowfish in this
// format's byte order (each half little-endian), which Nettle's big-endian blocks need swapped.
void NettleAesCbc(benchmark::State& state, bool encrypt) {
    Buffers& d = Data();
    // AES decryption needs a key schedule of its own. Both are prepared before the timing starts,
    // though a run uses only one.
    aes256_ctx enc, dec;
    aes256_set_encrypt_key(&enc, d.key);
    aes256_set_decrypt_key(&dec, d.key);
    unsigned char chain[16];
    std::memcpy(chain, d.iv, 16);
    RunPieces(state, [&](const unsigned char* in, unsigned char* out, size_t n) {
        if (encrypt)
            cbc_aes256_encrypt(&enc, chain, n, out, in);
        else
            cbc_decrypt(&dec, reinterpret_cast<nettle_cipher_func*>(aes256_decrypt), 16, chain, n,
                        out, in);
    });
}

// Reverses each group of four bytes in place: 01 02 03 04 becomes 04 03 02 01. A second call
// restores them, so the same function serves before and after the cipher. n must be a multiple of
// 4.
void SwapHalves(unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
}

void NettleBlowfishCbc(benchmark::State& state, bool encrypt) {
    Buffers& d = Data();
    blowfish_ctx key;
    blowfish_set_key(&key, 32, d.key);
    unsigned char chain[8];
    std::memcpy(chain, d.iv, 8);
    // The chaining value is combined with swapped blocks, so it must be in the swapped order as
    // well.
    SwapHalves(chain, 8);
    RunPieces(state, [&](const unsigned char* in, unsigned char* out, size_t n) {
        // The shared input must not change, so the piece is copied and then worked on in the
        // output. The copy and both swaps are inside the timed part and count in Nettle's figure.
        std::memcpy(out, in, n);
        SwapHalves(out, n);
        if (encrypt)
            cbc_encrypt(&key, reinterpret_cast<nettle_cipher_func*>(blowfish_encrypt), 8, chain, n,
                        out, out);
        else
            cbc_decrypt(&key, reinterpret_cast<nettle_cipher_func*>(blowfish_decrypt), 8, chain, n,
                        out, out);
        SwapHalves(out, n);
    });
}

// The strengthening's 15000 compressions through Nettle (sha256_update on whole blocks; its
// compression function is not public in 3.8).
void StrengthenedKey_SHA256_Nettle(benchmark::State& state) {
    unsigned char block[64] = {1};
    for (auto _ : state) {
        sha256_ctx context;
        sha256_init(&context);
        for (int i = 0; i < 15000; ++i) {
            sha256_update(&context, 64, block);
            // The low byte of the state goes into the next block, so each round depends on the one
            // before and none can be skipped or reordered.
            block[0] = static_cast<unsigned char>(context.state[0]);
        }
        // Uses the result, so the compiler cannot remove the loop as dead code.
        benchmark::DoNotOptimize(context.state[0]);
    }
}

void AES256_CBC_Encrypt_Nettle(benchmark::State& s) { NettleAesCbc(s, true); }
void AES256_CBC_Decrypt_Nettle(benchmark::State& s) { NettleAesCbc(s, false); }
void Blowfish_CBC_Encrypt_Nettle(benchmark::State& s) { NettleBlowfishCbc(s, true); }
void Blowfish_CBC_Decrypt_Nettle(benchmark::State& s) { NettleBlowfishCbc(s, false); }
#endif

void StrengthenedKey_SHA256(benchmark::State& state) {
    for (auto _ : state) {
        // The key object is built anew in each iteration, so that strengthening starts from the
        // password each time; the construction is timed with it. 28 is the password's length in
        // characters.
        sha2 key("correct horse battery staple", 28);
        key.Strengthen();
        benchmark::DoNotOptimize(key.GetKey()[0]);
    }
}

// The same password as in the SHA-256 case, so the two times can be compared.
void StrengthenedKey_MD5(benchmark::State& state) {
    for (auto _ : state) {
        MD5 key("correct horse battery staple");
        key.Strengthen();
        benchmark::DoNotOptimize(key.GetKey()[0]);
    }
}

// A whole file call: 64 MiB from a file to a file in the temporary folder, counting the
// allocations of each call.
void CBCMode_EncryptFile_AES(benchmark::State& state) {
    Buffers& d = Data();
    std::string dir = (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    // The process id keeps the files of two runs at the same time apart.
    std::string src = dir + "/tresora-bench-src-" + std::to_string(getpid());
    std::string dst = dir + "/tresora-bench-dst-" + std::to_string(getpid());
    {
        // The inner scope ends the writing file object before the same path is opened for reading.
        CFile f(src, CFile::modeWrite | CFile::modeCreate);
        f.Write(d.in.data(), kTotal);
    }
    AES aes;
    aes.SetKey(d.key, 32);
    InitVector iv;
    iv.Generate();
    CBCMode mode(16);
    CFile source(src, CFile::modeRead);
    CFile destination(dst, CFile::modeWrite | CFile::modeCreate);
    size_t allocations = 0;
    for (auto _ : state) {
        // Both files are rewound, so each call reads the same 64 MiB and overwrites the same
        // output instead of making it grow.
        source.SeekToBegin();
        destination.SeekToBegin();
        // Only the difference around the call is added, so allocations by the setup and the
        // benchmark library stay out of the count.
        size_t before = g_allocations.load();
        mode.EncryptFile(aes, kTotal, 0, source, destination, iv);
        allocations += g_allocations.load() - before;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    // The average over the iterations; a value that grew with the file's size would point to
    // allocations per chunk.
    state.counters["allocations_per_call"] = double(allocations) / double(state.iterations());
    source.Close();
    destination.Close();
    unlink(src.c_str());
    unlink(dst.c_str());
}

// Prints the ratio of each of the suite's figures to its OpenSSL peer after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    // Collects the figures as each group of runs is reported, then lets the console reporter print
    // them as usual. A later run of the same name overwrites an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions, the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // Only benchmarks that set their processed bytes have this counter; the key benchmarks
            // do not and are kept by time instead.
            auto it = run.counters.find("bytes_per_second");
            const std::string& name = run.run_name.function_name;
            if (it != run.counters.end()) m_rates[name] = it->second.value;
            // rfind from position 0 tests for a prefix. The time is in the unit the benchmark was
            // registered with, so the "ms" printed in Finalize holds only while these use
            // kMillisecond.
            if (name.rfind("StrengthenedKey", 0) == 0) m_times[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatio to OpenSSL EVP (throughput / OpenSSL throughput):\n");
        for (const char* name : {"AES256_CBC_Encrypt", "AES256_CBC_Decrypt", "Blowfish_CBC_Encrypt",
                                 "Blowfish_CBC_Decrypt"}) {
            std::string base = name;
            auto peer = m_rates.find(base + "_OpenSSL");
            // Without a positive OpenSSL figure, as after a filter or a skipped cipher, there is
            // nothing to divide by and the line is left out.
            if (peer == m_rates.end() || peer->second <= 0) continue;
            for (const char* who : {"Tresora", "Nettle"}) {
                // A library that was not built in or not run has no entry and prints nothing. With
                // 1.5 GB/s against OpenSSL's 1.2 GB/s, the line shows 1.25x.
                auto it = m_rates.find(base + "_" + who);
                if (it != m_rates.end())
                    std::printf("  %-22s %-8s %.2fx\n", name, who, it->second / peer->second);
            }
        }
        std::printf("One strengthened key (goal: at most 3 ms):\n");
        for (const auto& [name, time] : m_times)
            std::printf("  %-32s %.3f ms\n", name.c_str(), time);
    }

private:
    std::map<std::string, double> m_rates, m_times;
};

}  // namespace

// Real time makes the rates follow the wall clock rather than processor time.
BENCHMARK(AES256_CBC_Encrypt_Tresora)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AES256_CBC_Encrypt_OpenSSL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AES256_CBC_Decrypt_Tresora)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AES256_CBC_Decrypt_OpenSSL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Blowfish_CBC_Encrypt_Tresora)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Blowfish_CBC_Encrypt_OpenSSL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Blowfish_CBC_Decrypt_Tresora)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Blowfish_CBC_Decrypt_OpenSSL)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TRESORA_BENCH_NETTLE
BENCHMARK(AES256_CBC_Encrypt_Nettle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AES256_CBC_Decrypt_Nettle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Blowfish_CBC_Encrypt_Nettle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Blowfish_CBC_Decrypt_Nettle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StrengthenedKey_SHA256_Nettle)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
// Registered outside the Nettle block, so the suite's own key times are reported in every build.
BENCHMARK(StrengthenedKey_SHA256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StrengthenedKey_MD5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CBCMode_EncryptFile_AES)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // Takes the library's own options, such as a filter or repetitions, out of argv before the
    // reporter is made.
    benchmark::Initialize(&argc, argv);
    // Colours are used on a terminal only; redirected output stays a plain table without escape
    // codes.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// The cipher modes over real files and short texts: chunking, padding, progress, early ends
// and the name format, checked against OpenSSL.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/crypto/AES.h"
#include "core/crypto/Blowfish.h"
#include "core/crypto/CBCMode.h"
#include "core/crypto/ChunkIo.h"
#include "tests/core/crypto/CryptoOracle.h"
#include "core/crypto/ECBMode.h"
#include "core/crypto/InitVector.h"
#include "platform/Prompt.h"
#include "core/progress/PumpWaitingMessages.h"
#include "core/progress/Stopped.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Security;
using namespace CryptoTest;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ScopedPrompt;
using Tresora::Platform::ScriptedPrompt;

namespace {

constexpr size_t kChunk = ICipherMode::kChunkSize;

// Keeps each call as text in order of arrival, so a test compares the whole sequence at once. The
// vector has no lock, so it relies on the mode reporting from one thread at a time.
struct RecordingProgress : Tresora::UI::ProgressItem {
    std::vector<std::string> calls;
    void StepIt() override { calls.push_back("StepIt"); }
    void Show(int s) override { calls.push_back("Show " + std::to_string(s)); }
    void SetPos(int p) override { calls.push_back("SetPos " + std::to_string(p)); }
    void SetRange(int l, int u) override { calls.push_back("SetRange " + std::to_string(l) + " " + std::to_string(u)); }
    void SetStep(int s) override { calls.push_back("SetStep " + std::to_string(s)); }
    void SetLabelText(CString t) override { calls.push_back("Label " + t); }
};

// The reading and writing threads of a long body still listed by the system, once those
// just joined have gone (the system may list a joined thread a moment longer).
int IoThreadsLeft() {
    // Each thread's name is read from its comm file. A thread that ends between the listing and
    // the read leaves name empty and is not counted.
    auto listed = [] {
        int found = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            found += name == ChunkIo::kReaderName || name == ChunkIo::kWriterName;
        }
        return found;
    };
    // Gives up after 10000 yields, so a thread that really stayed behind is still counted by the
    // last call rather than waited for endlessly.
    for (int i = 0; i < 10000 && listed() != 0; ++i) sched_yield();
    return listed();
}

// Exposes the chunk buffers, to show that no plaintext stays in them.
class InspectableCBC : public CBCMode {
public:
    using CBCMode::CBCMode;
    // Checks the full capacity, not just the bytes last used, so remains of an earlier, longer
    // chunk are found too.
    bool ChunksAreZero() const {
        for (const Chunk* c : {&m_inChunk, &m_outChunk, &m_thirdChunk})
            if (std::any_of(c->Data(), c->Data() + c->Capacity(), [](unsigned char b) { return b; }))
                return false;
        return true;
    }
};

// gtest builds a new fixture for each test, so the key, ciphers and directory object are not
// carried from one test to the next. iv for the modes and ivBytes for OpenSSL must hold the same
// sixteen bytes, or the comparisons would fail.
class CipherModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 rng(17);
        key = RandomData(rng, 32);
        iv.SetFromHex("000102030405060708090A0B0C0D0E0F");
        ivBytes = FromHex("000102030405060708090A0B0C0D0E0F");
        aes.SetKey(key.data(), 32);
        blowfish.SetKey(key.data(), 32);
    }

    std::string Path(const std::string& name) { return dir / name; }

    // Runs one file call from a file holding input into a fresh output file.
    bool Run(ICipherMode& mode, IBlockCipher& cipher, bool encrypt, const Bytes& input,
             uint64_t length, int32_t pad, Bytes& output, int64_t* sourcePosition = nullptr) {
        // The input goes to disk before output is assigned, so a caller may pass the same Bytes
        // for both, as BuffersGrowOnlyToWhatTheCallsNeed does.
        TestSupport::WriteFile(Path("in"), std::string(input.begin(), input.end()));
        CFile source(Path("in"), CFile::modeRead);
        CFile destination(Path("out"), CFile::modeWrite | CFile::modeCreate);
        bool ok = encrypt ? mode.EncryptFile(cipher, length, pad, source, destination, iv)
                          : mode.DecryptFile(cipher, length, pad, source, destination, iv);
        if (sourcePosition) *sourcePosition = source.GetPosition();
        destination.Close();
        std::string out = TestSupport::ReadFile(Path("out"));
        output.assign(out.begin(), out.end());
        return ok;
    }

    // Fills up to a multiple of sixteen with bytes that hold the pad count: 17 bytes get fifteen
    // of value 15. Unlike PKCS#7, a length already a multiple of sixteen, zero included, gets
    // none.
    static Bytes Padded(Bytes data) {
        size_t pad = data.size() % 16 ? 16 - data.size() % 16 : 0;
        data.insert(data.end(), pad, (unsigned char)pad);
        return data;
    }

    TestSupport::TempDir dir;
    Bytes key, ivBytes;
    InitVector iv;
    AES aes;
    Blowfish blowfish;
};

}  // namespace

TEST_F(CipherModeTest, FilesOfEverySizeClassMatchOpenSsl) {
    std::mt19937 rng(23);
    InspectableCBC mode(16);
    // Longer bodies are read ahead and written behind on other threads, their three buffers
    // taking turns (four chunks: each buffer used twice).
    for (size_t size : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), kChunk - 1, kChunk,
                        kChunk + 1, 2 * kChunk, 2 * kChunk + 100, 3 * kChunk + 17}) {
        Bytes plain = RandomData(rng, size);
        int32_t pad = size % 16 ? int32_t(16 - size % 16) : 0;
        Bytes cipherText, back;
        ASSERT_TRUE(Run(mode, aes, true, plain, size, pad, cipherText)) << size;
        ASSERT_EQ(cipherText, OpenSslAes256Cbc(key, ivBytes, Padded(plain), true)) << size;
        EXPECT_TRUE(mode.ChunksAreZero()) << size;

        // Decryption is told of no padding and returns the pad bytes with the text; taking them
        // off is left to the caller.
        ASSERT_TRUE(Run(mode, aes, false, cipherText, cipherText.size(), 0, back)) << size;
        ASSERT_EQ(back, Padded(plain)) << size;
        EXPECT_TRUE(mode.ChunksAreZero()) << size;
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Part of AddressSanitizer's run-time (g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

TEST_F(CipherModeTest, BuffersGrowOnlyToWhatTheCallsNeed) {
    // What the heap has handed out and not taken back, mapped blocks included (AddressSanitizer
    // has an allocator of its own, which glibc's figures do not see).
    auto heapInUse = []() -> size_t {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return __sanitizer_get_current_allocated_bytes();
#else
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
#endif
    };
    std::mt19937 rng(31);
    const Bytes small = RandomData(rng, 4096), large = RandomData(rng, 2 * kChunk + 1);
    Bytes out;
    // Taken after small and large exist, so that their memory does not count as growth caused by
    // the calls.
    const size_t before = heapInUse();
    InspectableCBC mode(16);
    ASSERT_TRUE(Run(mode, aes, true, small, small.size(), 0, out));
    ASSERT_TRUE(Run(mode, aes, false, out, out.size(), 0, out));
    EXPECT_LT(heapInUse() - before, kChunk / 8) << "a 4 KiB file";
    ASSERT_TRUE(Run(mode, aes, true, large, large.size(), 15, out));
    // The third chunk of large holds one byte, yet three chunks' worth of buffers must still be
    // held after the call. out has grown since before was taken, so its capacity is added.
    EXPECT_GE(heapInUse() - before, 3 * kChunk + out.capacity()) << "a body of three chunks";
    EXPECT_TRUE(mode.ChunksAreZero());
}

TEST_F(CipherModeTest, BlowfishFilesChainOverEightByteBlocksWithSixteenBytePadding) {
    std::mt19937 rng(29);
    CBCMode mode(8);
    // Blowfish has blocks of eight bytes, so only the first half of the vector takes part in the
    // chaining.
    Bytes vector8(ivBytes.begin(), ivBytes.begin() + 8);
    for (size_t size : {size_t(0), size_t(3), size_t(8), size_t(24), kChunk - 1, kChunk, kChunk + 1,
                        3 * kChunk + 7}) {
        Bytes plain = RandomData(rng, size);
        // Padding still goes to sixteen: 24 bytes get eight more, although 24 is already a whole
        // number of Blowfish blocks.
        int32_t pad = size % 16 ? int32_t(16 - size % 16) : 0;
        Bytes cipherText, back;
        ASSERT_TRUE(Run(mode, blowfish, true, plain, size, pad, cipherText));
        ASSERT_EQ(cipherText, OpenSslBlowfishLe(key, Padded(plain), true, &vector8)) << size;
        ASSERT_TRUE(Run(mode, blowfish, false, cipherText, cipherText.size(), 0, back));
        ASSERT_EQ(back, Padded(plain)) << size;
    }
}

TEST_F(CipherModeTest, EmptyFileWritesNothing) {
    CBCMode mode(16);
    RecordingProgress progress;
    mode.SetProgressItem(&progress);
    Bytes out;
    EXPECT_TRUE(Run(mode, aes, true, {}, 0, 0, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"StepIt", "Show 0"}));
}

TEST_F(CipherModeTest, ProgressOfOneAndTwoChunks) {
    CBCMode mode(16);
    RecordingProgress progress;
    mode.SetProgressItem(&progress);
    Bytes out;
    ASSERT_TRUE(Run(mode, aes, true, Bytes(kChunk, 1), kChunk, 0, out));
    EXPECT_EQ(out.size(), kChunk);
    // A body of one chunk never shows or sets up the progress; it gets a single step and the final
    // hide.
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"StepIt", "Show 0"}));

    progress.calls.clear();
    Bytes plain(kChunk + 1, 7);
    ASSERT_TRUE(Run(mode, aes, true, plain, plain.size(), 15, out));
    // Two chunks give the range 0 to 1, one less than their number, and a step for each chunk.
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"Show 1", "SetPos 0", "SetRange 0 1", "SetStep 1",
                                        "Label Encrypting...", "StepIt", "StepIt", "Show 0"}));
    // The second chunk holds one byte and fifteen pad bytes of value 15.
    ASSERT_EQ(out.size(), kChunk + 16);
    // In CBC the ciphertext block before serves as the vector, so the last block can be checked
    // alone: of the final 32 bytes, the first sixteen are the vector and the other sixteen are
    // decrypted.
    Bytes tail(out.end() - 32, out.end()), prev(tail.begin(), tail.begin() + 16);
    Bytes last = OpenSslAes256Cbc(key, prev, Bytes(tail.begin() + 16, tail.end()), false);
    Bytes expected(16, 15);
    expected[0] = 7;
    EXPECT_EQ(last, expected);

    progress.calls.clear();
    Bytes back;
    ASSERT_TRUE(Run(mode, aes, false, out, out.size(), 0, back));
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"Show 1", "SetPos 0", "SetRange 0 1", "SetStep 1",
                                        "Label Decrypting...", "StepIt", "StepIt", "Show 0"}));
}

TEST_F(CipherModeTest, MessagesArePumpedAfterEachChunkOnlyWithAProgressItem) {
    int pumped = 0;
    // The pump is global, so the earlier one is put back at the end; the lambda refers to the
    // local counter and must not be called after the test.
    auto previous = Tresora::SetMessagePump([&pumped] { ++pumped; });
    CBCMode mode(16);
    Bytes plain(2 * kChunk + 1, 9), out;
    ASSERT_TRUE(Run(mode, aes, true, plain, plain.size(), 15, out));
    EXPECT_EQ(pumped, 0);
    RecordingProgress progress;
    mode.SetProgressItem(&progress);
    ASSERT_TRUE(Run(mode, aes, true, plain, plain.size(), 15, out));
    EXPECT_EQ(pumped, 3);
    Tresora::SetMessagePump(previous);
}

TEST_F(CipherModeTest, DecryptionStopsAtTheBodyBeforeTheTrailer) {
    std::mt19937 rng(31);
    Bytes plain = RandomData(rng, 100);
    Bytes body = OpenSslAes256Cbc(key, ivBytes, Padded(plain), true);
    Bytes file = body;
    const std::string trailer = "TRAILER-THAT-MUST-NOT-BE-READ";
    file.insert(file.end(), trailer.begin(), trailer.end());
    for (auto* mode : std::initializer_list<ICipherMode*>{new CBCMode(16), new ECBMode(16)}) {
        std::unique_ptr<ICipherMode> owner(mode);
        Bytes out;
        int64_t position = 0;
        ASSERT_TRUE(Run(*mode, aes, false, file, body.size(), 0, out, &position));
        EXPECT_EQ(position, int64_t(body.size()));
        EXPECT_EQ(out.size(), body.size());
        // ECB cannot give back a body chained by CBC, so its output is compared with OpenSSL's ECB
        // of the same bytes.
        if (dynamic_cast<CBCMode*>(mode)) EXPECT_EQ(out, Padded(plain));
        else EXPECT_EQ(out, OpenSslAes256Ecb(key, body, false));
    }
}

TEST_F(CipherModeTest, SourceEndingBeforeTheLengthFails) {
    CBCMode cbc(16);
    ECBMode ecb(16);
    Bytes out;
    // written: the chunks before the short one are still written out.
    struct Case { ICipherMode* mode; bool encrypt; size_t have; uint64_t claimed; size_t written; };
    // In CBC the chunk that comes up short is dropped whole: with kChunk + 5 of 2 * kChunk bytes,
    // one chunk is written. ECB writes the blocks it did get, so 96 of 112 bytes give 96.
    const Case cases[] = {
        {&cbc, true, 100, 101, 0},
        {&cbc, true, kChunk + 5, 2 * kChunk, kChunk},
        {&cbc, true, kChunk, 2 * kChunk, kChunk},
        {&cbc, true, 2 * kChunk + 7, 4 * kChunk, 2 * kChunk},
        {&cbc, false, 96, 112, 0},
        {&cbc, false, kChunk, 2 * kChunk, kChunk},
        {&cbc, false, 2 * kChunk + 16, 3 * kChunk, 2 * kChunk},
        {&ecb, false, 96, 112, 96},
        {&ecb, false, 0, 16, 0},
    };
    for (const Case& c : cases) {
        int32_t pad = c.claimed % 16 ? int32_t(16 - c.claimed % 16) : 0;
        EXPECT_FALSE(Run(*c.mode, aes, c.encrypt, Bytes(c.have, 3), c.claimed, pad, out))
            << c.have << " of " << c.claimed;
        EXPECT_EQ(out.size(), c.written) << c.have << " of " << c.claimed;
    }
}

// A read or write that fails on the threads of a long body comes back as its own file
// exception, after the chunks before it are written, and no thread is left to write
// afterwards. In a forked child, to count its threads and set a file-size limit.
TEST_F(CipherModeTest, FailingReadsAndWritesOfLongBodiesComeBackAsTheirErrors) {
    std::mt19937 rng(41);
    const Bytes plain = RandomData(rng, 3 * kChunk);
    const Bytes expected = OpenSslAes256Cbc(key, ivBytes, plain, true);
    struct Case {
        const char* what;
        unsigned sourceFlags, destinationFlags;
        rlim_t sizeLimit;
        int error;
        size_t written;
    };
    const unsigned create = CFile::modeWrite | CFile::modeCreate;
    // The limit lies 4096 bytes into the second chunk: the file can grow only that far, and
    // writing beyond it fails with EFBIG, so the part before the limit remains in the file.
    const Case cases[] = {
        {"a write beyond the size limit", CFile::modeRead, create, kChunk + 4096, EFBIG,
         kChunk + 4096},
        {"a destination open for reading", CFile::modeRead, CFile::modeRead, RLIM_INFINITY,
         EBADF, 0},
        {"a source open for writing", CFile::modeWrite, create, RLIM_INFINITY, EBADF, 0},
    };
    for (const Case& c : cases) {
        TestSupport::WriteFile(Path("in"), std::string(plain.begin(), plain.end()));
        // The case that opens the destination only for reading needs an existing file, and an
        // empty one clears what the case before left.
        TestSupport::WriteFile(Path("out"), "");
        pid_t pid = fork();
        if (pid == 0) {
            // Unless ignored, SIGXFSZ would kill the child at the limit; once ignored, the write
            // fails with EFBIG instead.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {c.sizeLimit, c.sizeLimit};
            // The limit binds the whole process, which is why it is set in the child and after the
            // input was written.
            setrlimit(RLIMIT_FSIZE, &limit);
            CBCMode mode(16);
            CFile source(Path("in"), c.sourceFlags);
            CFile destination(Path("out"), c.destinationFlags);
            int code = 1;  // no exception
            try {
                mode.EncryptFile(aes, plain.size(), 0, source, destination, iv);
            } catch (const CFileException& e) {
                code = e.m_lOsError == c.error ? 0 : 2;
            }
            // Counted after the exception has left EncryptFile, while both files are still in
            // scope; a thread left over outranks the other results.
            if (IoThreadsLeft() != 0) code = 3;
            // _exit runs no destructors or exit handlers, so the child neither returns into gtest
            // nor tears down its copy of the fixture, which names the same directory.
            _exit(code);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << c.what << " (1: no exception, 2: another error, 3: a thread left running)";
        const std::string out = TestSupport::ReadFile(Path("out"));
        ASSERT_EQ(out.size(), c.written) << c.what;
        EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes(expected.begin(), expected.begin() + c.written))
            << c.what;
    }
}

// A stop asked for between the chunks of a long body, while the next chunk is read and the
// one before written on their threads, ends the call with Tresora::Stopped in either
// direction: no thread is left, no plaintext stays in the buffers, the progress is hidden,
// and the output holds at most the whole chunks ciphered before the stop, as they should be.
TEST_F(CipherModeTest, AStopBetweenTheChunksOfALongBodyEndsTheCallClean) {
    std::mt19937 rng(43);
    const Bytes plain = RandomData(rng, 4 * kChunk);
    const Bytes cipherText = OpenSslAes256Cbc(key, ivBytes, plain, true);
    for (bool encrypt : {true, false}) {
        SCOPED_TRACE(encrypt ? "encryption" : "decryption");
        const Bytes& input = encrypt ? plain : cipherText;
        const Bytes& expected = encrypt ? cipherText : plain;
        TestSupport::WriteFile(Path("in"), std::string(input.begin(), input.end()));
        InspectableCBC mode(16);
        RecordingProgress progress;
        mode.SetProgressItem(&progress);
        int asked = 0;
        // The check is asked before each chunk after the first, so the second answer stops the
        // call with two chunks ciphered. The count is still 2 afterwards, which shows that it is
        // not asked again after saying yes.
        mode.SetStopCheck([&asked] { return ++asked == 2; });  // before the third chunk
        {
            CFile source(Path("in"), CFile::modeRead);
            CFile destination(Path("out"), CFile::modeWrite | CFile::modeCreate);
            EXPECT_THROW(encrypt ? mode.EncryptFile(aes, input.size(), 0, source, destination, iv)
                                 : mode.DecryptFile(aes, input.size(), 0, source, destination, iv),
                         Tresora::Stopped);
            // Checked while both files are still in scope: the threads must have ended before the
            // exception reaches the caller, as they read and write the caller's files.
            EXPECT_EQ(IoThreadsLeft(), 0);
        }
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(mode.ChunksAreZero());
        ASSERT_FALSE(progress.calls.empty());
        EXPECT_EQ(progress.calls.back(), "Show 0");
        const std::string out = TestSupport::ReadFile(Path("out"));
        // Whether the second chunk gets written after the stop is left open, so zero, one or two
        // chunks pass, but not part of one.
        EXPECT_LE(out.size(), 2 * kChunk);
        EXPECT_EQ(out.size() % kChunk, 0u);
        EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes(expected.begin(), expected.begin() + long(out.size())));
    }
}

TEST_F(CipherModeTest, SameKeyAndVectorGiveIdenticalCiphertext) {
    CBCMode mode(16);
    Bytes plain(1000, 0x61), first, second;
    // 1000 leaves 8 over a multiple of sixteen, hence the pad of 8. Using one mode object twice
    // shows that the chain starts again from iv and carries nothing over from the call before.
    ASSERT_TRUE(Run(mode, aes, true, plain, plain.size(), 8, first));
    ASSERT_TRUE(Run(mode, aes, true, plain, plain.size(), 8, second));
    EXPECT_EQ(first, second);
}

TEST_F(CipherModeTest, EcbNeverEncrypts) {
    ECBMode mode(16);
    Bytes out;
    // Refusal is told by false or an empty string, not by an exception, and nothing reaches the
    // destination.
    EXPECT_FALSE(Run(mode, aes, true, Bytes(32, 1), 32, 0, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(mode.EncryptString("name.txt", aes, iv), "");
}

TEST_F(CipherModeTest, NameFormatMatchesOpenSsl) {
    CBCMode mode(16);
    struct Case { size_t length; size_t blocks; };
    // A name is stored as a two-byte length, low byte first, then the text, then padding to
    // sixteen. 14 characters and the length fill one block exactly, with no padding; 15 make 17
    // bytes and so two blocks, the last fifteen bytes holding 15. Each block is 32 hex digits.
    for (Case c : {Case{0, 1}, Case{14, 1}, Case{15, 2}, Case{30, 2}, Case{31, 3}}) {
        std::string text(c.length, 'n');
        CString hex = mode.EncryptString(text, aes, iv);
        ASSERT_EQ(hex.size(), 32 * c.blocks) << c.length;
        Bytes plain = OpenSslAes256Cbc(key, ivBytes, FromHex(hex), false);
        EXPECT_EQ(plain[0], c.length % 256);
        EXPECT_EQ(plain[1], c.length / 256);
        EXPECT_EQ(std::string(plain.begin() + 2, plain.begin() + 2 + c.length), text);
        size_t pad = plain.size() - 2 - c.length;
        for (size_t i = 0; i < pad; ++i) EXPECT_EQ(plain[2 + c.length + i], pad) << c.length;
    }
    EXPECT_EQ(mode.EncryptString("", aes, iv).size(), 32u);
    Bytes empty = OpenSslAes256Cbc(key, ivBytes, FromHex(mode.EncryptString("", aes, iv)), false);
    Bytes expected(16, 14);
    expected[0] = expected[1] = 0;
    EXPECT_EQ(empty, expected);
}

TEST_F(CipherModeTest, NamesRoundTripForEveryLengthClass) {
    std::mt19937 rng(37);
    for (IBlockCipher* cipher : std::initializer_list<IBlockCipher*>{&aes, &blowfish}) {
        CBCMode mode(cipher->GetBlockSize());
        std::vector<size_t> lengths;
        // 0 to 70 crosses several block edges; 255 and 256 cross from one length byte to two, and
        // 65535 is the most two bytes can hold.
        for (size_t n = 0; n <= 70; ++n) lengths.push_back(n);
        lengths.insert(lengths.end(), {255, 256, 4096, 65534, 65535});
        for (size_t n : lengths) {
            Bytes raw = RandomData(rng, n);
            std::string text(raw.begin(), raw.end());
            CString hex = mode.EncryptString(text, *cipher, iv);
            ASSERT_EQ(hex.size() % 32, 0u);
            ASSERT_EQ(mode.DecryptString(hex, *cipher, iv), text) << n;
        }
        // One more than the length field can hold gives an empty result instead of a length
        // wrapped to 0.
        EXPECT_EQ(mode.EncryptString(std::string(65536, 'x'), *cipher, iv), "");
    }
}

TEST_F(CipherModeTest, EcbDecryptsNamesBlockByBlock) {
    ECBMode mode(16);
    // ECBMode does not encrypt, so OpenSSL makes the input. The bytes after the text are zeros and
    // not the pad count, which shows that decryption goes by the length field and does not insist
    // on the padding.
    Bytes plain(32, 0);
    plain[0] = 5;
    std::memcpy(&plain[2], "hello", 5);
    Bytes cipherText = OpenSslAes256Ecb(key, plain, true);
    EXPECT_EQ(mode.DecryptString(ToHex(cipherText), aes, iv), "hello");
    // A length field claiming more than is there is cut at the end of the decrypted bytes.
    plain[0] = 0xFF;
    plain[1] = 0x7F;
    cipherText = OpenSslAes256Ecb(key, plain, true);
    // The field claims 0x7FFF, or 32767, characters; 32 decrypted bytes less the two of the length
    // leave 30.
    EXPECT_EQ(mode.DecryptString(ToHex(cipherText), aes, iv).size(), 30u);
}

TEST_F(CipherModeTest, MalformedHexShowsTheErrorAndComesBackUnchanged) {
    auto prompt = std::make_shared<ScriptedPrompt>();
    ScopedPrompt scope(prompt);
    CBCMode cbc(16);
    ECBMode ecb(16);
    // The bad texts have an odd length, one wrong digit in an otherwise whole block, and no hex
    // digit at all. Two modes with three texts each make the six prompts below.
    for (ICipherMode* mode : std::initializer_list<ICipherMode*>{&cbc, &ecb})
        for (const char* bad : {"ABC", "0G00112233445566778899AABBCCDDEE", "zz"})
            EXPECT_EQ(mode->DecryptString(bad, aes, iv), bad);
    ASSERT_EQ(prompt->Count(), 6u);
    const auto request = prompt->Requests().front();
    EXPECT_EQ(request.title, "Tresora 2");
    EXPECT_EQ(request.icon, PromptIcon::Error);
    EXPECT_EQ(request.text,
              "There has been a critical error converting your obfuscated filename. Your "
              "filename will not be converted.");
}

TEST_F(CipherModeTest, WrongKeyOrOddSizesGiveTextNotErrors) {
    auto prompt = std::make_shared<ScriptedPrompt>();
    ScopedPrompt scope(prompt);
    CBCMode mode(16);
    CString hex = mode.EncryptString("a file name.txt", aes, iv);
    AES other;
    Bytes otherKey(32, 0x99);
    other.SetKey(otherKey.data(), 32);
    CString garbage = mode.DecryptString(hex, other, iv);
    // With the wrong key the length field is arbitrary, so only the upper bound is fixed: 15
    // characters make 32 bytes or 64 hex digits, and at most 30 characters come back.
    EXPECT_LE(garbage.size(), hex.size() / 2 - 2);
    EXPECT_EQ(mode.DecryptString("", aes, iv), "");
    // Valid hex that is too short does not count as malformed: it gives an empty name and no
    // prompt.
    EXPECT_EQ(mode.DecryptString("00112233", aes, iv), "");  // less than one block
    EXPECT_EQ(prompt->Count(), 0u);
}

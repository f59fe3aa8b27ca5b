// The key-file password checked against sha256sum, and the files that cannot be used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "portico/KeyFileModel.h"
#include "tests/support/TempDir.h"

using namespace Tresora::UI;

namespace {

CString WritePattern(const CString& path, size_t size) {
    CString bytes;
    // Every seventh byte is zero, starting with the first, so code that treated the contents as a
    // C string would stop at once and give a different key.
    for (size_t i = 0; i < size; ++i) bytes += char(i % 7 == 0 ? 0 : (i * 31 + 7) & 0xFF);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

// The oracle: coreutils on the same file.
CString Sha256sumOfHead(const CString& path) {
    const CString command = "head -c 2048 '" + path + "' | sha256sum";
    FILE* pipe = popen(command.c_str(), "r");
    char out[65] = {};
    // Only the 64 hex digits are read; sha256sum prints a file name after them, which must stay
    // out of the comparison.
    const size_t n = fread(out, 1, 64, pipe);
    pclose(pipe);
    return CString(out, n);
}

// Stands in for read and returns at most one byte, as read is allowed to do. A caller that takes a
// short read for the end of the file would hash too little.
ssize_t OneBytePerRead(int fd, void* buffer, size_t count) {
    return ::read(fd, buffer, count > 0 ? 1 : 0);
}

TEST(KeyFile, KeyTextIsSha256sumOfTheFirst2048Bytes) {
    TestSupport::TempDir dir;
    // The sizes cover an empty file, a single byte, exactly the 2048 bytes that count, and a file
    // whose last 952 bytes must be ignored.
    for (size_t size : {size_t(0), size_t(1), size_t(2048), size_t(3000)}) {
        const CString path = dir.path() + "/f" + std::to_string(size);
        WritePattern(path, size);
        CString key, error;
        ASSERT_TRUE(KeyTextFromFile(path, key, error)) << error;
        EXPECT_EQ(key, Sha256sumOfHead(path)) << size;
        CString slow;
        ASSERT_TRUE(KeyTextFromFile(path, slow, error, &OneBytePerRead));
        EXPECT_EQ(slow, key) << "one byte per read, size " << size;
    }
}

TEST(KeyFile, EqualHeadsGiveEqualKeysAndTheSecondPasswordLeads) {
    TestSupport::TempDir dir;
    CString head = WritePattern(dir.path() + "/a", 2048);
    std::ofstream(dir.path() + "/a", std::ios::app) << "tail one";
    std::ofstream(dir.path() + "/b", std::ios::binary) << head << "a different tail";
    CString a, b, error;
    ASSERT_TRUE(KeyTextFromFile(dir.path() + "/a", a, error));
    ASSERT_TRUE(KeyTextFromFile(dir.path() + "/b", b, error));
    EXPECT_EQ(a, b);
    const CString key = ComposeKey("secret", a);
    // The 6 characters of "secret" and the 64 hex digits make 70, with no separator between them.
    EXPECT_EQ(key.size(), 70u);
    EXPECT_EQ(key, "secret" + a);
    EXPECT_EQ(ComposeKey("", a), a);
    EXPECT_EQ(KeyFileLabel("/home/u/key.bin"), "Keyfile = /home/u/key.bin");
}

TEST(KeyFile, AFifoOrAFolderIsRefusedAtOnceAndTheKeyKept) {
    TestSupport::TempDir dir;
    const CString fifo = dir.path() + "/fifo";
    // Nobody opens the fifo for writing, so an ordinary blocking open for reading would wait
    // forever and hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const CString& path : {fifo, dir.path(), dir.path() + "/missing"}) {
        // The key starts with a known value so that a failed call which cleared or partly filled
        // it would be noticed.
        CString key = "previous", error;
        EXPECT_FALSE(KeyTextFromFile(path, key, error)) << path;
        EXPECT_EQ(key, "previous");
        EXPECT_FALSE(error.empty());
    }
}

struct UnreadableCase {
    CString path;
};

// The outcome is returned as a number: 0 only if the file was refused, the key kept and an error
// given.
int ReadAsUnprivileged(void* arg) {
    const auto* c = static_cast<UnreadableCase*>(arg);
    CString key = "previous", error;
    const bool ok = KeyTextFromFile(c->path, key, error);
    return !ok && key == "previous" && !error.empty() ? 0 : 1;
}

TEST(KeyFile, AnUnreadableFileIsRefused) {
    TestSupport::TempDir dir;
    UnreadableCase c{dir.path() + "/locked"};
    WritePattern(c.path, 10);
    // Mode 0 does not stop root from reading, so the check has to run as an unprivileged user to
    // mean anything.
    chmod(c.path.c_str(), 0);
    chmod(dir.path().c_str(), 0755);
    // Each folder from the temporary one up to the test root is opened for passage. Otherwise the
    // unprivileged user could be stopped on the way, and the refusal would say nothing about the
    // file's own mode.
    for (std::string p = dir.path(); p.size() > 1; p = p.substr(0, p.rfind('/')))
        if (p.size() > TestSupport::TestRoot().size()) chmod(p.c_str(), 0755);
    chmod(TestSupport::TestRoot().c_str(), 0755);
    EXPECT_EQ(TestSupport::RunAsUnprivileged(&ReadAsUnprivileged, &c), 0);
}

}  // namespace

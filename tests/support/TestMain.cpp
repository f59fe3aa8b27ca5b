// main() of every test executable: the process gets its own HOME and XDG folders below a
// fresh temporary folder, so no test reads or writes the real home.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace TestSupport {

namespace {
std::string g_root;
}

const std::string& TestRoot() { return g_root; }

}  // namespace TestSupport

namespace {
class IsolatedHome : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(TestSupport::TestRoot(), ec);
    }
};

void Isolate() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tresora-test.XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        perror("mkdtemp");
        exit(2);
    }
    // Readable by others so that tests running a child as an unprivileged user can reach it.
    chmod(tmpl.c_str(), 0755);
    TestSupport::g_root = tmpl;
    const std::string& r = TestSupport::g_root;
    for (const char* sub : {"/home", "/config", "/state", "/data", "/cache", "/runtime"}) {
        mkdir((r + sub).c_str(), 0700);
    }
    setenv("HOME", (r + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (r + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (r + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (r + "/runtime").c_str(), 1);
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    Isolate();
    ::testing::AddGlobalTestEnvironment(new IsolatedHome);
    return RUN_ALL_TESTS();
}

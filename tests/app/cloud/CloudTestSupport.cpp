/*
 * Gives a test its own home by pointing environment variables at temporary folders until the
 * object is destroyed, and runs tools on prepared input. The variables belong to the whole
 * process, so providers created meanwhile see them too.
 */
#include "tests/app/cloud/CloudTestSupport.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/Process.h"

namespace CloudTest {

namespace {
const char* const kVars[3] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
}

FreshHome::FreshHome() {
    const std::string paths[3] = {home(), config(), data()};
    for (int i = 0; i < 3; ++i) {
        const char* v = getenv(kVars[i]);
        saved[i] = v ? v : "";
        MakeFolders(paths[i]);
        setenv(kVars[i], paths[i].c_str(), 1);
    }
}

FreshHome::~FreshHome() {
    for (int i = 0; i < 3; ++i) setenv(kVars[i], saved[i].c_str(), 1);
}

std::string RunWithInput(const std::vector<std::string>& argv, const std::string& input,
                         int* exitCode) {
    Tresora::Platform::CProcess p;
    Tresora::Platform::CProcess::Options o;
    o.pipeStdin = true;
    o.pipeStdout = true;
    if (!p.Start(argv, o)) return "";
    p.WriteStdin(input.data(), input.size());
    // The tool sees the end of its input only after this; otherwise it would wait for more while
    // ReadStdout waits for it.
    p.CloseStdin();
    std::string out = p.ReadStdout();
    int rc = p.Wait();
    if (exitCode) *exitCode = rc;
    return out;
}

void MakeFolders(const std::string& path) { std::filesystem::create_directories(path); }

}  // namespace CloudTest

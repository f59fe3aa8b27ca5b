// Tresora2CL killed at random moments while it encrypts or decrypts a folder: every file is
// still there, as its plaintext or as an encrypted file that decrypts to it, and the next run
// over the folder leaves no stand-in behind. The number of trials and files is bounded so that
// the whole test stays short; TRESORA_KILL_TRIALS raises it for a longer soak.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "core/engine/StagedOutputFile.h"
#include "core/shred/CSecureDelete.h"
#include "tests/cltool/ToolProcess.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

using ToolTest::kPasswordOption;

// Starts the tool on a folder and kills it after delay; the run's output is thrown away.
void RunAndKill(const char* mode, const std::string& folder, std::chrono::microseconds delay) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::string path = ToolTest::ToolPath();
        std::string pass = kPasswordOption, m = mode, f = "-folder" + folder, log = "-log:false";
        char* argv[] = {path.data(), pass.data(), m.data(), f.data(), log.data(), nullptr};
        execv(path.c_str(), argv);
        _exit(127);
    }
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

TEST(KillTrials, NoFileIsLostWhateverTheMomentOfTheKill) {
    const char* env = getenv("TRESORA_KILL_TRIALS");
    const int trials = env ? std::max(2, atoi(env)) : 30;
    std::mt19937 random(20261217);
    TestSupport::TempDir dir;
    for (int trial = 0; trial < trials; ++trial) {
        const bool decrypting = trial % 2 == 1;
        SCOPED_TRACE(testing::Message() << "trial " << trial << (decrypting ? " decrypting" : " encrypting"));
        const std::string folder = dir / ("t" + std::to_string(trial));
        std::map<std::string, std::string> originals;
        for (int i = 0; i < 16; ++i) {
            const std::string sub = folder + "/d" + std::to_string(i % 3);
            fs::create_directories(sub);
            std::string data(size_t(random() % 20000), '\0');
            for (char& c : data) c = char(random());
            const std::string name = "f" + std::to_string(i) + ".dat";
            WriteFile(sub + "/" + name, data);
            originals[sub + "/" + name] = data;
        }
        if (decrypting) {
            ASSERT_EQ(ToolTest::RunTool({kPasswordOption, "-e", "-folder" + folder, "-log:false"}).status, 0);
        }

        RunAndKill(decrypting ? "-d" : "-e", folder, std::chrono::microseconds(random() % 150000));

        // Every file is there: as its plaintext, or as an encrypted file that decrypts to it
        // (copies of those are decrypted elsewhere, all in one run).
        const std::string scratch = dir / ("scratch" + std::to_string(trial));
        fs::create_directories(scratch);
        std::map<std::string, std::string> toDecrypt;
        for (const auto& [path, data] : originals) {
            if (fs::exists(path) && ReadFile(path) == data) continue;
            const std::string name = fs::path(path).filename().string();
            if (fs::exists(path + ".t2p")) {
                fs::copy_file(path + ".t2p", scratch + "/" + name + ".t2p");
                toDecrypt[name] = data;
            } else {
                ADD_FAILURE() << path << " is neither there nor encrypted";
            }
        }
        if (!toDecrypt.empty())
            ToolTest::RunTool({kPasswordOption, "-d", "-folder" + scratch, "-log:false"});
        for (const auto& [name, data] : toDecrypt)
            EXPECT_TRUE(fs::exists(scratch + "/" + name) && ReadFile(scratch + "/" + name) == data) << name;
        fs::remove_all(scratch);
        // The next run over the folder finishes the work and leaves no stand-in, of an output
        // or of a shred.
        ToolTest::RunTool({kPasswordOption, decrypting ? "-d" : "-e", "-folder" + folder, "-log:false"});
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            EXPECT_FALSE(Tresora::Security::StagedOutputFile::IsStagedName(name)) << e.path();
            EXPECT_FALSE(CSecureDelete::IsStandInName(name)) << e.path();
        }
        if (!decrypting) ToolTest::RunTool({kPasswordOption, "-d", "-folder" + folder, "-log:false"});
        // Every file once: no second output beside the first.
        std::map<std::string, std::string> now;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) now[e.path().string()] = ReadFile(e.path().string());
        EXPECT_EQ(now, originals);
        fs::remove_all(folder);
    }
}

}  // namespace

// Ctrl-C in the middle of a run of the real Tresora2CL on a terminal: the run stops at a safe
// point, tells the files so far and ends by SIGINT; every file is whole, as its plaintext or
// as its encrypted file, never both and never zeros under its name; nothing of the run is left
// over; and a second run finishes the job without a duplicate.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/engine/StagedOutputFile.h"
#include "core/settings/CRegValueBase.h"
#include "core/shred/CSecureDelete.h"
#include "tests/cltool/ToolProcess.h"
#include "tests/support/FolderReader.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

using ToolTest::kPasswordOption;
// So low that a batch holds one file: the first file is told long before the last is done.
constexpr unsigned kOpenFiles = 90;

// Every name in folder with its contents.
std::map<std::string, std::string> Listing(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = ReadFile(e.path());
    return out;
}

// count files of about size bytes each in a new folder, by name.
std::map<std::string, std::string> MakeFiles(const std::string& folder, int count, size_t size) {
    fs::create_directories(folder);
    std::map<std::string, std::string> plain;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(100 + i) + ".dat";
        plain[name] = std::string(size, char('a' + i % 26)) + name;
        WriteFile(folder + "/" + name, plain[name]);
    }
    return plain;
}

ToolTest::Outcome RunOn(const char* mode, const std::string& folder) {
    return ToolTest::RunTool({kPasswordOption, mode, "-folder" + folder, "-log:false"});
}

TEST(Interrupts, CtrlCStopsAtASafePointAndASecondRunFinishes) {
    const struct {
        const char* mode;
        const char* told;
    } rows[] = {{"-e", "Encrypting: "}, {"-d", "Decrypting: "}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        TestSupport::TempDir dir;
        const std::string folder = dir / "files";
        const std::map<std::string, std::string> plain = MakeFiles(folder, 80, 4096);
        const bool decrypting = std::string(row.mode) == "-d";
        if (decrypting) {
            ASSERT_EQ(RunOn("-e", folder).status, 0);
        }

        ToolTest::TerminalRun run({{kPasswordOption, row.mode, "-folder" + folder, "-log:false"}, {}, {}, kOpenFiles});
        ASSERT_TRUE(run.WaitFor(row.told)) << run.Output();
        run.Type("\x03");
        run.Finish();
        EXPECT_EQ(run.Signal(), SIGINT) << "the exit status says interrupted\n" << run.Output();
        EXPECT_NE(run.Output().find(decrypting ? "files decrypted" : "files encrypted"), std::string::npos)
            << "the files so far are told\n" << run.Output();

        // Each file is whole in exactly one form; nothing else is in the folder.
        const auto after = Listing(folder);
        for (const auto& [name, data] : plain) {
            const bool hasPlain = after.count(name) != 0;
            const bool hasEncrypted = after.count(name + ".t2p") != 0;
            EXPECT_NE(hasPlain, hasEncrypted) << name;
            if (hasPlain) {
                EXPECT_EQ(after.at(name), data) << name << ": untouched, never zeros";
            }
        }
        EXPECT_EQ(after.size(), plain.size()) << "no stand-in, no half output, no duplicate";
        for (const auto& [name, data] : after) {
            EXPECT_FALSE(CSecureDelete::IsStandInName(name)) << name;
            EXPECT_FALSE(Tresora::Security::StagedOutputFile::IsStagedName(name)) << name;
        }

        // The second run finishes the job (the files already done it refuses, as any run over
        // a folder does); decrypting everything back gives every file once.
        ToolTest::Outcome second = RunOn(row.mode, folder);
        for (const auto& [name, data] : Listing(folder))
            EXPECT_EQ(name.size() > 4 && name.compare(name.size() - 4, 4, ".t2p") == 0, !decrypting)
                << name << "\n" << second.out << second.err;
        if (!decrypting) {
            ASSERT_EQ(RunOn("-d", folder).status, 0);
        }
        EXPECT_EQ(Listing(folder), plain);
    }
}

TEST(Interrupts, CtrlCStopsABatchInHandAndLeavesTheRestAsItWas) {
    // With the descriptor limit as it comes, a batch holds many files: Ctrl-C still stops the
    // run among them, not after the last. Many passes make each file's shred long.
    CRegDWORD passes("Software\\Tresora2Pro\\ShredPasses", 0, 1);
    passes = 16;
    const struct {
        const char* mode;
        const char* told;
        const char* verb;
    } rows[] = {{"-e", "Encrypting: ", "encrypted"}, {"-s", "Shredding: ", "shredded"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        TestSupport::TempDir dir;
        const std::string folder = dir / "files";
        const std::map<std::string, std::string> plain = MakeFiles(folder, 40, 1 << 20);
        ToolTest::TerminalRun run({{kPasswordOption, row.mode, "-folder" + folder, "-log:false"}, {}, {}, 0});
        ASSERT_TRUE(run.WaitFor(row.told)) << run.Output();
        run.Type("\x03");
        run.Finish();
        EXPECT_EQ(run.Signal(), SIGINT) << run.Output();
        EXPECT_NE(run.Output().find(std::string("files were not ") + row.verb + " and are as they were."),
                  std::string::npos)
            << "the stop is told\n" << run.Output();

        const auto after = Listing(folder);
        size_t untouched = 0;
        for (const auto& [name, data] : plain) {
            const bool hasPlain = after.count(name) != 0;
            const bool hasEncrypted = after.count(name + ".t2p") != 0;
            if (std::string(row.mode) == "-e") EXPECT_NE(hasPlain, hasEncrypted) << name;
            else EXPECT_FALSE(hasEncrypted) << name;
            if (hasPlain) {
                EXPECT_EQ(after.at(name), data) << name << ": untouched, never zeros";
                ++untouched;
            }
        }
        EXPECT_GT(untouched, 0u) << "the run stopped before its last file\n" << run.Output();
        for (const auto& [name, data] : after) {
            EXPECT_FALSE(CSecureDelete::IsStandInName(name)) << name;
            EXPECT_FALSE(Tresora::Security::StagedOutputFile::IsStagedName(name)) << name;
        }
    }
    passes = 1;
}

TEST(Interrupts, AFolderReaderKeepsNoOriginalFromItsShred) {
    // A file manager showing the folder opens every new name, the shredder's stand-ins among
    // them: a reader never keeps a file from its shred.
    for (const char* mode : {"-e", "-s"}) {
        SCOPED_TRACE(mode);
        TestSupport::TempDir dir;
        const std::string folder = dir / "files";
        fs::create_directories(folder);
        for (int i = 0; i < 20; ++i) WriteFile(folder + "/f" + std::to_string(i) + ".txt", "plain " + std::to_string(i));
        TestSupport::FolderReader reader(folder);
        ASSERT_TRUE(reader.Ready());
        const ToolTest::Outcome run = RunOn(mode, folder);
        reader.Stop();
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        for (const auto& [name, data] : Listing(folder))
            EXPECT_TRUE(std::string(mode) == "-e" && name.size() > 4 && name.compare(name.size() - 4, 4, ".t2p") == 0)
                << name << " is left\n" << run.out;
    }
}

}  // namespace

/*
 * Checks which argument lists the command-line parser accepts, what it prints on a refusal and
 * what it reads from the accepted ones. Each test passes a list to ParseArgs, which runs
 * CheckArguments while standard error is captured and goes on to ReadOptions only if the check
 * passed. The tests then compare the verdict and the printed text, and for accepted lists the mode
 * and the option values.
 */
#include <gtest/gtest.h>

#include <memory>

#include "cltool/StringParser.h"

namespace {

struct Parsed {
    bool ok = false;
    std::string printed;
    std::unique_ptr<Tresora::StringParser> parser;
    Tresora::Arguments args;
};

// The parser keeps a pointer to its arguments: they live in the result beside it.
std::unique_ptr<Parsed> ParseArgs(std::vector<CString> args, bool interactive = false) {
    // On the heap the result keeps one address while it is handed back, so the parser's pointer to
    // args stays good. A Parsed returned by value could be moved and leave that pointer behind.
    auto p = std::make_unique<Parsed>();
    p->args.assign(args.begin(), args.end());
    p->parser = std::make_unique<Tresora::StringParser>(std::make_unique<CommandOptions>(),
                                                        &p->args, interactive);
    // Refusals are errors: they go to standard error.
    testing::internal::CaptureStderr();
    p->ok = p->parser->CheckArguments();
    // This also ends the capture. GoogleTest allows one capture of standard error at a time, so
    // nothing may return between the start and this call.
    p->printed = testing::internal::GetCapturedStderr();
    if (p->ok) p->parser->ReadOptions();
    return p;
}

// The texts are compared whole, so the two spaces after "No" and the final newline count.
const char* kNoMode = "No  mode specified i.e -e encrypt -d decrypt or -s shred\n";
const char* kNoPassword = "No password specified i.e -p\"your password\"\n";
const char* kNoTarget =
    "No file or folder specified. use -file:\"filename\" or -folder:\"folder path\"\n";

// The rows also fix which complaint comes first: {"-folder/x"} lacks both mode and password, yet
// prints only kNoMode. A shred needs no password, and a bare "-folder" or "-file:" counts as no
// target.
TEST(StringParser, ChecksTable) {
    struct Case {
        std::vector<CString> args;
        bool ok;
        const char* printed;
    } cases[] = {
        {{"-e", "-folder/x"}, false, kNoPassword},
        {{"-d", "-file/x"}, false, kNoPassword},
        {{"-s", "-folder/x"}, true, ""},
        {{"-psecret", "-folder/x"}, false, kNoMode},
        {{"-folder/x"}, false, kNoMode},
        {{"-psecret", "-e"}, false, kNoTarget},
        {{"-psecret", "-e", "-folder"}, false, kNoTarget},
        {{"-psecret", "-e", "-file:"}, false, kNoTarget},
        {{"-s"}, false, kNoTarget},
        {{"-psecret", "-e", "-file/x"}, true, ""},
        {{"-p", "-e", "-file/x"}, true, ""},  // an empty password is the runner's to refuse
    };
    for (const auto& c : cases) {
        auto p = ParseArgs(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(p->ok, c.ok) << joined;
        EXPECT_EQ(p->printed, c.printed) << joined;
    }
}

TEST(StringParser, ModeSwitchesAreWholeArguments) {
    // None of these may turn into a shred (or any other mode) by its first letters: each is
    // refused by naming the very argument that merely starts like a switch.
    const struct {
        std::vector<CString> args;
        const char* culprit;
    } refused[] = {
        {{"-silent", "-folder/x"}, "-silent"},
        {{"-psecret", "-e", "-folder", "-sdocs"}, "-sdocs"},
        {{"-psecret", "-encrypt", "-folder/x"}, "-encrypt"},
        {{"-psecret", "-d", "-folder/x", "-dx"}, "-dx"},
        {{"-log", "-s", "-folder/x"}, "-log"},
        {{"-psecret", "-e", "-folder", "/x"}, "/x"},
    };
    for (const auto& c : refused) {
        auto p = ParseArgs(c.args);
        EXPECT_FALSE(p->ok) << c.culprit;
        // rfind with position 0 matches only at the start, so the message must begin with the
        // quoted culprit while its ending is left open.
        EXPECT_EQ(p->printed.rfind(std::string("Unknown argument \"") + c.culprit + "\"", 0), 0u)
            << p->printed;
        // ReadOptions has not run for a refused list, so this is the mode CheckArguments left
        // behind. It matters most for the "-log" row, which also holds a real "-s".
        EXPECT_NE(p->parser->Mode(), int(Tresora::Parse::ModeShred)) << c.culprit;
    }
    // A password written after a space is refused without being shown.
    auto spaced = ParseArgs({"-e", "-p", "my secret", "-folder/x"});
    EXPECT_FALSE(spaced->ok);
    EXPECT_EQ(spaced->printed,
              "Unknown argument after -p: write the password right after the switch, i.e. "
              "-p\"your password\"\n");
    // So is the rest of a password that the shell split at a space.
    auto split = ParseArgs({"-e", "-pcorrect", "horse battery", "-folder/x"});
    EXPECT_FALSE(split->ok);
    EXPECT_EQ(split->printed.find("horse"), std::string::npos) << split->printed;
    // A complete shred request in front does not excuse a stray argument after it.
    auto named = ParseArgs({"-s", "-folder/x", "-silent"});
    EXPECT_EQ(named->printed.rfind("Unknown argument \"-silent\"", 0), 0u) << named->printed;
}

// A value starts right after its switch, less one colon if there is one: "-file:/a b/c.txt" gives
// "/a b/c.txt" and "-filea.c" gives "a.c". Text inside a value that looks like a switch, such as
// the "-e" ending the password, stays part of the value. Files and folders collect in the order
// given, and "FALSE" is read as "false".
TEST(StringParser, ReadsEveryValueSwitch) {
    auto p = ParseArgs({"-pmy pass-e", "-e", "-hintmy -d hint", "-file:/a b/c.txt", "-filea.c",
                        "-folder/data/-d/x", "-folder:rel", "-otrue", "-rfalse", "-log:FALSE"});
    // The options are read only after a passed check, so going on after a refusal would compare
    // values that were not read.
    ASSERT_TRUE(p->ok) << p->printed;
    const CommandOptions& o = p->parser->Options();
    EXPECT_EQ(o.mode, "encrypt");
    EXPECT_EQ(o.password.View(), "my pass-e");
    EXPECT_EQ(o.hint, "my -d hint");
    EXPECT_EQ(o.files, (std::vector<CString>{"/a b/c.txt", "a.c"}));
    EXPECT_EQ(o.folders, (std::vector<CString>{"/data/-d/x", "rel"}));
    EXPECT_EQ(o.obfuscate, "true");
    EXPECT_EQ(o.readOnly, "false");
    EXPECT_EQ(o.log, "false");
}

// Repeated single-value switches replace the earlier value instead of adding to it, unlike the
// file and folder lists.
TEST(StringParser, TheLastSwitchOfAKindWins) {
    auto p = ParseArgs({"-e", "-pfirst1", "-d", "-psecond2", "-file/x", "-log:true", "-log:false"});
    ASSERT_TRUE(p->ok);
    EXPECT_EQ(p->parser->Mode(), Tresora::Parse::ModeDecrypt);
    EXPECT_EQ(p->parser->Options().mode, "decrypt");
    EXPECT_EQ(p->parser->Options().password.View(), "second2");
    EXPECT_EQ(p->parser->Options().log, "false");
}

// With interactive true, a missing password for -e is no longer a refusal but is reported through
// PasswordToAsk. A password on the command line or a shred leaves nothing to ask.
TEST(StringParser, AMissingPasswordIsAskedOnATerminal) {
    auto e = ParseArgs({"-e", "-folder/x"}, true);
    EXPECT_TRUE(e->ok);
    EXPECT_TRUE(e->parser->PasswordToAsk());
    EXPECT_EQ(e->printed, "");
    auto withP = ParseArgs({"-e", "-pabcdefg", "-folder/x"}, true);
    EXPECT_FALSE(withP->parser->PasswordToAsk());
    auto shred = ParseArgs({"-s", "-folder/x"}, true);
    EXPECT_FALSE(shred->parser->PasswordToAsk());
    // Without a target nothing is asked.
    auto noTarget = ParseArgs({"-e"}, true);
    EXPECT_FALSE(noTarget->ok);
    EXPECT_EQ(noTarget->printed, kNoTarget);
}

}  // namespace

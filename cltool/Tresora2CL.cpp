// Tresora2CL: encrypts, decrypts or shreds files and folders from a terminal or a script.
//
// Exit status: 0 when every file was done (or the help screen was shown), 1 when any file or
// folder failed, 2 when the arguments or their values were refused. A run stopped by SIGINT,
// SIGTERM or SIGHUP ends by that signal once the files so far are told.
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "cltool/CommandManual.h"
#include "cltool/CommandRunner.h"
#include "cltool/ConsolePassword.h"
#include "cltool/StringParser.h"
#include "core/batch/SessionEnd.h"
#include "core/engine/DurableBatch.h"
#include "platform/Secret.h"

namespace {

// Wipes the password arguments in the process's own argument area, so that they no longer
// show in the process list (/proc/<pid>/cmdline reads that memory). A password written after
// a space ("-p secret", refused later) goes too. The parser works on its own copy.
void WipePasswordArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "-p", 2) != 0) continue;
        // Looked at before the wipe, which leaves every "-p" bare.
        const bool bare = argv[i][2] == '\0';
        explicit_bzero(argv[i] + 2, strlen(argv[i] + 2));
        if (bare && i + 1 < argc) explicit_bzero(argv[i + 1], strlen(argv[i + 1]));
    }
}

// Asks for the password on the terminal: twice when encrypting, and both must agree. From a
// pipe or a file (a script), one line, once.
bool AskPassword(CommandOptions& options) {
    if (!isatty(STDIN_FILENO)) {
        if (Tresora::Console::ReadPasswordLine(options.password)) return true;
        fprintf(stderr, "No password specified i.e -p\"your password\"\n");
        return false;
    }
    if (!Tresora::Console::ReadPassword("Password: ", options.password)) {
        fprintf(stderr, "No password specified i.e -p\"your password\"\n");
        return false;
    }
    if (options.mode != "encrypt") return true;
    Tresora::Platform::Secret again;
    const bool same = Tresora::Console::ReadPassword("Confirm password: ", again) && again == options.password;
    if (!same) fprintf(stderr, "The passwords do not match.\n");
    return same;
}

// Room for the largest batch of files (three descriptors a file), within the hard limit: a
// folder of small files then pays for its syncs once per thousands of files.
void RaiseDescriptorLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t wanted = rlim_t(Tresora::Security::DurableBatch::kMaxFiles) * 3 + 64;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Tresora::Platform::ForbidCoreDumps();
    Tresora::Arguments arguments(argv + 1, argv + argc);
    WipePasswordArguments(argc, argv);

    bool help = arguments.empty();
    bool version = false;
    for (const CString& a : arguments) {
        help = help || a == "?" || a == "--help" || a == "-h";
        version = version || a == "--version";
    }
    if (help || version) {
        if (help) fputs(Tresora::CommandLineHelpScreen().c_str(), stdout);
        else printf("%s\n", Tresora::kCommandLineVersion);
        return CommandRunner::AllDone;
    }

    int status;
    // A signal during the run stops it at a safe point; the program then ends by that signal
    // once the run is over, the results so far printed and the password wiped.
    std::optional<Tresora::Batch::RunInFlight> inFlight;
    {
        // A missing password is asked for on a terminal, or read from standard input.
        Tresora::StringParser parser(std::make_unique<CommandOptions>(), &arguments, true);
        bool checked = parser.CheckArguments();
        if (checked) parser.ReadOptions();
        arguments.clear();  // each word wipes itself as it goes
        if (!checked) return CommandRunner::UsageError;
        if (parser.PasswordToAsk() && !AskPassword(parser.Options()))
            return CommandRunner::UsageError;
        RaiseDescriptorLimit();
        Tresora::Batch::InstallSessionEnd();
        inFlight.emplace();
        CommandRunner runner(parser.Options());
        status = runner.Run();
    }
    fflush(stdout);
    inFlight.reset();
    return status;
}

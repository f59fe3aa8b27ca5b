#pragma once
// What one start of the main program does: the windowed run behind the logon, or one
// encrypted file named on the command line opened for editing (no logon, no main window), or
// nothing. The controller decides over seams, so that a test can drive every branch.
#include <vector>

#include "platform/CString.h"

namespace Tresora::Shell {

// The program's command line. Only an argument that begins with "-" is a flag; the first
// other argument is the file, made absolute. "-UnitTest" counts only as the very first
// argument and only in exactly that spelling.
struct CommandLine {
    CString fileName;
    bool unitTest = false;
    std::vector<CString> flags;

    static CommandLine Parse(const std::vector<CString>& args);
};

class StartupSeams {
public:
    virtual ~StartupSeams() = default;
    // The one windowed run of this user: true when this process now holds it.
    virtual bool AcquireInstanceLock() = 0;
    // After AcquireInstanceLock failed: what kept the lock from being taken and how to put it
    // right; empty when another run holds it.
    virtual CString InstanceLockProblem() = 0;
    // The logon (or, without an account, the first user): true when the user got in.
    virtual bool RunLogonGate() = 0;
    // Another program holds the file for editing.
    virtual bool IsFileLocked(const CString& path) = 0;
    // The file carries the encrypted-file trailer (its contents decide, not its name).
    virtual bool IsEncryptedFile(const CString& path) = 0;
    // Opens the encrypted file for editing: asks the password, decrypts, runs its program and
    // encrypts it again afterwards. True when the file was opened; false when the user gave up
    // or it could not be opened.
    virtual bool OpenEncryptedFile(const CString& path) = 0;
    virtual void ShowHelpTopic(int topic) = 0;
};

enum class StartupOutcome {
    Exit,            // the logon failed or was cancelled
    AlreadyRunning,  // another windowed run of this user is on; it was said
    CannotStart,     // the one-run lock could not be made; what is wrong was said
    FileHandled,     // the file of the command line was opened; no main window
    FileFailed,      // it was not (the reason was said, or the user gave up); no main window
    RunMainWindow,   // show the main window
};

class StartupController {
public:
    explicit StartupController(StartupSeams& seams) : m_seams(seams) {}

    // Runs the start-up for the arguments (without the program's name). Messages go through
    // the prompt seam.
    StartupOutcome Run(const std::vector<CString>& args);

    const CommandLine& GetCommandLine() const { return m_commandLine; }

    static constexpr const char* kAlreadyRunning = "Tresora 2 Professional is already running.";
    // Followed by what is wrong with the private runtime folder or its lock file.
    static constexpr const char* kCannotStart = "Tresora 2 Professional cannot start. ";
    static constexpr const char* kAlreadyOpen =
        "The file you are trying to open is already open for editing.";
    static constexpr const char* kNotEncrypted =
        "The file you are trying to open is not encrypted.";
    static constexpr const char* kGettingStarted =
        "Would you like to view Tresora 2 Professionals getting started guide? \r\n\r\n"
        "Note: You can always view the help guide later buy clicking the Help button the "
        "choosing View Help";

private:
    void AskGettingStarted();
    // True when the file was opened.
    bool HandleFile(const CString& path);

    StartupSeams& m_seams;
    CommandLine m_commandLine;
};

}  // namespace Tresora::Shell

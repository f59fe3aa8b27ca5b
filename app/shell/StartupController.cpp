/*
 * Parses the command line and picks one of two start-ups. Without a file, the instance lock comes
 * first, then the logon, then the getting-started question and the main window. With a file, lock
 * and logon are skipped and HandleFile checks the path before opening it. Outside calls go through
 * m_seams, questions and messages through ShowPrompt.
 */
#include "app/shell/StartupController.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/Prompt.h"
#include "core/settings/CRegValueBase.h"
#include "core/util/TresoraResult.h"
#include "app/shell/ShellConstants.h"

namespace Tresora::Shell {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

CommandLine CommandLine::Parse(const std::vector<CString>& args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const CString& a = args[i];
        if (a.empty()) continue;
        if (a[0] == '-') {
            // The flag is also kept in flags, as is a "-UnitTest" further along, which leaves
            // unitTest false.
            if (i == 0 && a == "-UnitTest") line.unitTest = true;
            line.flags.push_back(a);
        } else if (line.fileName.empty()) {
            // In /home/u, "x/../a.txt" becomes "/home/u/a.txt". The ".." is removed by text alone,
            // so links are not resolved. If the absolute path cannot be made, the argument is kept
            // as typed.
            std::error_code ec;
            std::filesystem::path p = std::filesystem::absolute(a, ec);
            line.fileName = ec ? a : p.lexically_normal().string();
        }
    }
    return line;
}

StartupOutcome StartupController::Run(const std::vector<CString>& args) {
    m_commandLine = CommandLine::Parse(args);
    if (m_commandLine.fileName.empty()) {
        // One windowed run per user; runs on a file are not counted.
        if (!m_seams.AcquireInstanceLock()) {
            // Must follow the failed lock attempt: a non-empty text means the lock could not be
            // made, an empty one that another run holds it.
            const CString problem = m_seams.InstanceLockProblem();
            if (!problem.empty()) {
                ShowPrompt(CString(kCannotStart) + problem, ProductTitle, PromptIcon::Error);
                return StartupOutcome::CannotStart;
            }
            ShowPrompt(kAlreadyRunning, ProductTitle, PromptIcon::Information);
            return StartupOutcome::AlreadyRunning;
        }
        if (!m_seams.RunLogonGate()) return StartupOutcome::Exit;
        AskGettingStarted();
        return StartupOutcome::RunMainWindow;
    }
    AskGettingStarted();
    return HandleFile(m_commandLine.fileName) ? StartupOutcome::FileHandled : StartupOutcome::FileFailed;
}

void StartupController::AskGettingStarted() {
    CRegDWORD quickStart(QuickStartRegistryValue, 1, 1);
    if (quickStart.read() != 1) return;
    if (ShowPrompt(kGettingStarted, ProductTitle, PromptIcon::Question, PromptButtons::YesNo) ==
        PromptAnswer::Yes)
        m_seams.ShowHelpTopic(7);
    // Cleared after either answer, so the question is not put again while the value stays 0.
    quickStart = 0;
}

bool StartupController::HandleFile(const CString& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        ShowPrompt(Tresora::Utils::CTresoraResult::getStringResult(-10), ProductTitle,
                   PromptIcon::Information);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ShowPrompt(kNotEncrypted, ProductTitle, PromptIcon::Information);
        return false;
    }
    if (m_seams.IsFileLocked(path)) {
        ShowPrompt(kAlreadyOpen, ProductTitle, PromptIcon::Information);
        return false;
    }
    if (m_seams.IsEncryptedFile(path)) return m_seams.OpenEncryptedFile(path);
    ShowPrompt(kNotEncrypted, ProductTitle, PromptIcon::Information);
    return false;
}

}  // namespace Tresora::Shell

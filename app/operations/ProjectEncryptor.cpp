/*
 * Wraps the shared encrypting and decrypting loops in what differs between the two: the dialog
 * before and the summary after. Run asks first and only then hands ProcessFiles to the host; the
 * loop it starts ends by calling ShowReport with its counts. In both classes sendTo decides
 * between work in place and copies into destination.
 */
#include "app/operations/ProjectEncryptor.h"
#include "app/operations/ProjectDecryptor.h"

#include <sys/stat.h>

namespace Tresora::UI {

namespace {
bool Exists(const CString& path) {
    // stat follows links, so a link to an existing folder counts and a dangling one does not.
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}
}  // namespace


void ProjectEncryptor::Run() {
    CString dest = destination;
    const OperationDialog dialog = sendTo ? OperationDialog::SendTo : OperationDialog::Credentials;
    // The destination is asked for only when copies are wanted and the known folder is missing.
    // The member takes dest after the dialog was accepted, so a cancel leaves it as it was.
    if (!AskPassword(dialog, 0, sendTo && !Exists(dest), dest)) return;
    destination = dest;
    // The work captures this, so the operation must stay alive until a worker has finished it.
    host.RunWork([this] { ProcessFiles(); });
}

void ProjectEncryptor::ProcessFiles() { EncryptItems(); }

void ProjectEncryptor::ShowReport(int& done, int& failed, int& remaining, int) {
    CString message;
    // A remaining file outranks failures: the message then gives no counts. With 3 done, 1 failed
    // and no sendTo it reads "3 Files encrypted. 1 File failed".
    if (remaining) message = "Process cancelled.";
    else if (sendTo && failed > 0)
        message = FormatText("%d %s encrypted and sent to %s %d %s failed", done, FileWord(done),
                             destination.c_str(), failed, FileWord(failed));
    else if (sendTo)
        message = FormatText("%d %s encrypted and sent to %s", done, FileWord(done), destination.c_str());
    else if (failed > 0)
        message = FormatText("%d %s encrypted. %d %s failed", done, FileWord(done), failed, FileWord(failed));
    else
        message = FormatText("%d %s encrypted.", done, FileWord(done));
    // Level 0 needs a run that reached its end without a failure; one failed or remaining file
    // gives 2.
    const int level = (failed < 1 && !remaining) ? 0 : 2;
    host.ShowSummary(ReportSummary(report.BuildHtml(0), level, message, report.extraText, 0),
                     sendTo ? destination : CString());
}

void ProjectDecryptor::Run() {
    CString dest = destination;
    const OperationDialog dialog = sendTo ? OperationDialog::SendTo : OperationDialog::Credentials;
    if (!AskPassword(dialog, 1, sendTo && !Exists(dest), dest)) return;
    destination = dest;
    host.RunWork([this] { ProcessFiles(); });
}

void ProjectDecryptor::ProcessFiles() { DecryptItems(); }

void ProjectDecryptor::ShowReport(int& done, int& failed, int& remaining, int warnings) {
    CString message;
    if (remaining) {
        message = "Process cancelled.";
    } else {
        if (failed > 0 && sendTo)
            message = FormatText("%d %s decrypted and sent to %s. %d %s failed", done, FileWord(done),
                                 destination.c_str(), failed, FileWord(failed));
        else if (failed > 0)
            message = FormatText("%d %s decrypted. %d %s failed", done, FileWord(done), failed, FileWord(failed));
        else if (sendTo)
            message = FormatText("%d %s decrypted and sent to %s.", done, FileWord(done), destination.c_str());
        else
            message = FormatText("%d %s decrypted.", done, FileWord(done));
        // A file with a warning is counted in done as well, so this number is not added to the
        // total. A cancelled run leaves it out.
        if (warnings > 0) message += FormatText(" %d warnings", warnings);
    }
    const int level = (failed < 1 && !remaining) ? 0 : 2;
    host.ShowSummary(ReportSummary(report.BuildHtml(1), level, message, report.extraText, 1),
                     sendTo ? destination : CString());
}

}  // namespace Tresora::UI

/*
 * Steps for putting encrypted copies into a container, such as a zip for an email attachment, with
 * the questions asked on the way. The questions go through a StepQuestions pair, ask for yes or no
 * and tell for a message, so these steps do not depend on how they are shown. Failures come back
 * as reasons in rows or as result codes.
 */
#include "app/operations/ContainerStep.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/util/FormatText.h"
#include "core/zip/ZipArchive.h"
#include "platform/PathParts.h"

namespace Tresora::UI {

using Tresora::Platform::PromptIcon;

// The title is captured by value because both functions are called after this one has returned.
StepQuestions PromptQuestions(const CString& title) {
    using Tresora::Platform::PromptButtons;
    using Tresora::Platform::ShowPrompt;
    return {[title](const CString& text, PromptIcon icon) {
                return ShowPrompt(text, title, icon, PromptButtons::YesNo) == Tresora::Platform::PromptAnswer::Yes;
            },
            [title](const CString& text, PromptIcon icon) { ShowPrompt(text, title, icon, PromptButtons::Ok); }};
}

bool ConfirmOverwrite(const StepQuestions& questions, const CString& path) {
    struct stat st;
    // lstat looks at the link itself, so even a link whose target is gone counts as existing. If
    // lstat fails, nothing is asked and the answer is yes.
    if (::lstat(path.c_str(), &st) != 0) return true;
    return questions.ask(FormatText("%s already exists. Would you like to overwrite?", path.c_str()),
                         PromptIcon::Question);
}

Tresora::Batch::BatchSummary PackCopies(TempCopyFolder& copies, Tresora::Batch::BatchPlan& plan,
                                        const std::vector<CString>& paths, const Tresora::Batch::StopRequest& stop,
                                        const std::function<void(size_t)>& started,
                                        const std::function<CString(size_t, const CString&)>& add,
                                        ListedResults& results, PackedRows& rows, const std::vector<CString>& names) {
    const Tresora::Batch::BatchSummary summary =
        MakeEncryptedCopies(copies, plan, paths, stop, started, results, names);
    rows.assign(paths.size(), std::nullopt);
    for (size_t k = 0; k < paths.size(); ++k) {
        // Items without a result or cancelled keep an empty row, so rows still match paths by
        // index.
        if (!results[k] || results[k]->outcome == Tresora::Batch::Outcome::Cancelled) continue;
        ItemRow row = RowOf(*results[k]);
        if (row.done) {
            // Only a finished copy is added. An empty text from add means success; other text
            // becomes the reason and turns the row to not done.
            row.reason = add(k, results[k]->output);
            row.done = row.reason.empty();
        }
        rows[k] = std::move(row);
    }
    return summary;
}

// Keeps the folder part of name and takes the file name from copy: "docs/a.txt" with "/tmp/a.enc"
// gives "docs/a.enc". Without a slash only the file name is left.
CString ZipEntryName(const CString& name, const CString& copy) {
    const size_t slash = name.rfind('/');
    return (slash == CString::npos ? CString() : name.substr(0, slash + 1)) + Platform::FileNameOf(copy);
}

bool AskCreateAnyway(const StepQuestions& questions, int failed, bool attachment, bool seeErrors) {
    const char* word = attachment ? "attachment" : "self-extractor";
    return questions.ask(FormatText("%d file%s could not be added to your %s.\n\nThis is normally due to files already "
                                    "being encrypted before they are added to the %s.%s\n\nWould you still like to "
                                    "create your %s file?",
                                    failed, failed == 1 ? "" : "s", word, word,
                                    seeErrors ? " Please see the error window for further information." : "", word),
                         PromptIcon::Information);
}

// Removes the file at path on success and on failure alike, so the caller must pass a copy it can
// spare.
int ZipAttachment(const CString& path, const CString& zipPath, ProgressItem* progress) {
    Tresora::Zip::HZIP zip = Tresora::Zip::CreateZip(zipPath, nullptr);
    if (!zip) {
        ::unlink(path.c_str());
        return -1;
    }
    int rc = Tresora::Zip::ZipAdd(zip, Platform::FileNameOf(path), path, progress);
    // A failed add discards the zip and keeps its own code; otherwise the result of closing
    // counts.
    rc = rc ? (Tresora::Zip::DiscardZip(std::move(zip)), rc) : Tresora::Zip::CloseZip(std::move(zip));
    ::unlink(path.c_str());
    return rc;
}

// False means either that the user declined or that sending failed; only the failure shows a
// message.
bool OfferMail(const StepQuestions& questions, const CString& path, const std::function<bool(const CString&)>& send) {
    if (!questions.ask("Your email attachment is now ready to send.  Would you like create a new email with this "
                       "attachment?\n\nClick \u2018No\u2019 if you want to email at a later time. ",
                       PromptIcon::Information))
        return false;
    if (send(path)) return true;
    questions.tell("Failed to create email", PromptIcon::Error);
    return false;
}

}  // namespace Tresora::UI

#pragma once
// The steps a window takes to pack the encrypted copies of files into a container (a zip
// archive, a self-extracting file, an e-mail attachment), with the questions they ask through
// the window's host.
#include <functional>
#include <optional>
#include <vector>

#include "app/operations/ListedRun.h"
#include "platform/CString.h"
#include "platform/Prompt.h"

namespace Tresora::UI {

class ProgressItem;

inline constexpr const char* kCannotCreateZip =
    "Unable to create Zip archive.  Make sure you have write privileges on the destination folder then try again. ";

inline constexpr const char* kCannotCreateAttachment =
    "Unable to create Zip archive.\n\nMake sure you have write privileges on the destination folder then try again. ";

// The questions of a container step as the window's host asks them.
struct StepQuestions {
    // A Yes/No question: true on Yes.
    std::function<bool(const CString& text, Tresora::Platform::PromptIcon icon)> ask;
    // A message with an OK button.
    std::function<void(const CString& text, Tresora::Platform::PromptIcon icon)> tell;
};

// The questions as boxes of the prompt seam with title.
StepQuestions PromptQuestions(const CString& title);

// "%s already exists. Would you like to overwrite?" when path exists: false on No.
bool ConfirmOverwrite(const StepQuestions& questions, const CString& path);

using PackedRows = std::vector<std::optional<ItemRow>>;

// The encrypted copies of the files at paths (MakeEncryptedCopies), each copy handed to add with
// its place as it is packed, after the run: add returns why the container could not take it
// (empty: taken). rows gets the row of each place the run reached and did not cancel; results
// what the run did there.
Tresora::Batch::BatchSummary PackCopies(TempCopyFolder& copies, Tresora::Batch::BatchPlan& plan,
                                        const std::vector<CString>& paths, const Tresora::Batch::StopRequest& stop,
                                        const std::function<void(size_t)>& started,
                                        const std::function<CString(size_t k, const CString& copy)>& add,
                                        ListedResults& results, PackedRows& rows,
                                        const std::vector<CString>& names = {});

// The name of a copy inside a zip archive: the folders of name ('/' between them), then the
// copy's own file name.
CString ZipEntryName(const CString& name, const CString& copy);

// Asks whether the container is made although failed files could not be added to it ("your
// attachment" or "your self-extractor"); seeErrors points the user at the error window.
bool AskCreateAnyway(const StepQuestions& questions, int failed, bool attachment, bool seeErrors);

// The attachment: the file at path alone in a new zip archive zipPath under its own name; path
// is removed either way. 0, the error number of a failed write, or -1 when the archive could
// not be created (kCannotCreateAttachment).
int ZipAttachment(const CString& path, const CString& zipPath, ProgressItem* progress);

// Offers to open a new e-mail with the attachment at path; send makes it (false: none could be
// made, which the user is told). True when an e-mail was made.
bool OfferMail(const StepQuestions& questions, const CString& path, const std::function<bool(const CString&)>& send);

}  // namespace Tresora::UI

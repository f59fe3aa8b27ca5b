#pragma once
// The Extractor wizard's five pages without any window: what each page shows and enables, the
// texts and pictures of its buttons, and the check Next makes before it moves on.
#include <vector>

#include "platform/CString.h"
#include "platform/Prompt.h"

enum ExtractorPage { PageWelcome = 0, PageDestination, PageOptions, PagePassword, PageResults };
inline constexpr int kExtractorPageCount = 5;

// The wizard's controls. The numbers are the window ids of the dialog.
enum ExtractorControl {
    IdBrowse = 1001,
    IdDestination = 1002,
    IdProgress = 1003,
    IdOverwrite = 1007,
    IdProgressLabel = 1009,
    IdHint = 1010,
    IdWarningPicture = 1011,
    IdTickPicture = 1012,
    IdPrevious = 1013,
    IdNext = 1014,
    IdSummary = 1015,
    IdCancel = 1016,
    IdDestinationText = 1017,
    IdOptionsText = 1018,
    IdPasswordText = 1020,
    IdPageTitle = 1025,
    IdWelcomeText = 1027,
    IdLine = 1028,
    IdStepWelcome = 1029,  // to 1033, one per page
    IdFileCount = 1034,
    IdViewErrors = 207,
    IdErrorList = 231,
    IdPassword = 6017,
};

struct ExtractorPageLayout {
    CString title;                // of the page title 1025
    int boldStep = 0;             // the step label in bold
    CString line;                 // the instruction line 1028
    std::vector<int> controls;    // shown and enabled; the other page controls are hidden
    bool previousEnabled = true;
    bool hintShown = false;
    bool hidesResults = false;    // View Errors, both pictures, summary and label are hidden
    int focus = 0;                // the control that gets the focus, 0 for none
    CString nextLabel;            // "Next", "Extract" or "Finish"
    CString nextPicture;          // the picture of the Next button
};

class ExtractorPages {
public:
    static ExtractorPageLayout Layout(int page);
    // Every control that belongs to a page (hidden unless the page lists it).
    static const std::vector<int>& PageControls();

    enum class NextAction {
        Advance,         // go to the next page
        NoFiles,         // stay: kNoFilesMessage
        DamagedList,     // stay: kDamagedListMessage
        BadDestination,  // stay: kBadDestinationMessage, focus on the destination
        Run,             // the password page: run the extraction
        Finish,          // open the destination folder and end
    };
    // What Next does on page; count is the number of files in the archive's list, listDamaged
    // whether that list was found not to fit the file, destination the text of the
    // destination edit.
    static NextAction CheckNext(int page, int count, bool listDamaged, const CString& destination);

    // The destination as an absolute path without a trailing '/' (empty for an empty text).
    static CString AbsoluteFolder(const CString& destination);
    // Whether the destination names an existing folder.
    static bool IsFolder(const CString& destination);

    // "Number of encrypted files to extract: %d".
    static CString FileCountText(int count);
    // The caption of the program's message boxes: its file name less the last extension.
    static CString CaptionFor(const CString& modulePath);
};

inline constexpr const char* kProductTitle = Tresora::Platform::kProductTitle;
inline constexpr char kNoFilesMessage[] =
    "Self-extracting archive does not contain any files.\n\nPlease contact the administrator "
    "of this self-extracting file for further info.";
inline constexpr char kDamagedListMessage[] =
    "The list of files is damaged: nothing can be extracted from this self-extracting file.\n\n"
    "Please contact the administrator of this self-extracting file for a new copy.";
inline constexpr char kBadDestinationMessage[] = "Please select a valid destination folder.";
inline constexpr char kNoHintMessage[] = "This self-extracting file does not have a password hint";
inline constexpr char kBrowseTitle[] = "Select Extraction Directory.";

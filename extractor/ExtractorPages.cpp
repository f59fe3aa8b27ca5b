/*
 * Describes the wizard's pages as plain data and decides what Next does, leaving the windows to
 * the caller. Layout fills a structure for one page, and PageControls gives the full set from
 * which the caller hides what a page does not list. CheckNext judges the current page from the
 * values passed in; for the destination it goes through IsFolder and AbsoluteFolder, the same path
 * rule ExtractionRun uses for its output folder.
 */
#include "extractor/ExtractorPages.h"
#include "platform/PathParts.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr char kClickNext[] = "Click Next to continue";

}  // namespace

ExtractorPageLayout ExtractorPages::Layout(int page) {
    ExtractorPageLayout l;
    // Relies on the step ids being consecutive and in page order: the password page is 3, so 1029
    // + 3 = 1032.
    l.boldStep = IdStepWelcome + page;
    l.nextLabel = "Next";
    l.nextPicture = "next.png";
    l.line = kClickNext;
    switch (page) {
        case PageWelcome:
            l.title = "Welcome to the Tresora 2 self-extractor wizard.";
            l.controls = {IdWelcomeText, IdFileCount};
            l.previousEnabled = false;
            break;
        case PageDestination:
            l.title = "Destination folder";
            l.controls = {IdDestinationText, IdDestination, IdBrowse};
            l.focus = IdDestination;
            break;
        case PageOptions:
            l.title = "Options";
            l.controls = {IdOptionsText, IdOverwrite};
            break;
        case PagePassword:
            l.title = "Password";
            l.line = "Click Extract to copy and decrypt your files";
            l.controls = {IdPasswordText, IdPassword, IdHint};
            l.hintShown = true;
            // Going back from the results to this page thus clears what the previous run showed.
            l.hidesResults = true;
            l.focus = IdPassword;
            l.nextLabel = "Extract";
            break;
        // The results page lists no controls, so all page controls are hidden; any unknown page
        // number ends up here too.
        default:
            l.title = "Results";
            l.line = "";
            l.nextLabel = "Finish";
            l.nextPicture = "finish.png";
            break;
    }
    return l;
}

const std::vector<int>& ExtractorPages::PageControls() {
    // A control added to a page in Layout must be added here as well, or it stays visible on the
    // other pages.
    static const std::vector<int> all = {IdWelcomeText,  IdFileCount,  IdDestinationText,
                                         IdDestination,  IdBrowse,     IdOptionsText,
                                         IdOverwrite,    IdPasswordText, IdPassword,
                                         IdHint};
    return all;
}

ExtractorPages::NextAction ExtractorPages::CheckNext(int page, int count, bool listDamaged,
                                                     const CString& destination) {
    switch (page) {
        case PageWelcome:
            // Comes before the count, so a damaged list is reported as such even when it holds no
            // files.
            if (listDamaged) return NextAction::DamagedList;
            return count <= 0 ? NextAction::NoFiles : NextAction::Advance;
        case PageDestination:
            return IsFolder(destination) ? NextAction::Advance : NextAction::BadDestination;
        case PagePassword:
            return NextAction::Run;
        case PageResults:
            return NextAction::Finish;
        default:
            return NextAction::Advance;
    }
}

CString ExtractorPages::AbsoluteFolder(const CString& destination) {
    if (destination.empty()) return CString();
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(destination, ec);
    if (ec) return CString();
    // Resolves "." and ".." in the text alone, without following links: "out/../x/" in /home/u
    // becomes "/home/u/x". The loop below keeps a lone "/".
    CString s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool ExtractorPages::IsFolder(const CString& destination) {
    const CString path = AbsoluteFolder(destination);
    struct stat st;
    // stat follows links, so a link to a folder is accepted.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

CString ExtractorPages::FileCountText(int count) {
    char text[64];
    std::snprintf(text, sizeof text, "Number of encrypted files to extract: %d", count);
    return text;
}

CString ExtractorPages::CaptionFor(const CString& modulePath) {
    return Tresora::Platform::StemOf(modulePath);
}

// The summary box and the report window, answered without a person.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <filesystem>

#include "core/ui/CReportDlg.h"
#include "tests/support/ui/GuiTest.h"
#include "core/model/ReportData.h"
#include "core/ui/ReportSummaryDlg.h"
#include "platform/RuntimeFolder.h"
#include "tests/support/TempDir.h"

namespace {

// Drives the summary box and the report window from a made-up result and checks what they show,
// open and write to disk. The summary built here holds one failed and one good row, the failed one
// with a file name that is itself markup, so that escaping can be checked in the rendered page.
// Where a dialog would wait for a person, an expectation class clicks its buttons instead; other
// tests build the dialog without showing it and inspect its controls. The location opener is
// replaced while the buttons are clicked, and the report goes to the private runtime folder.
ReportSummary MakeSummary(int resultClass, int kind) {
    ReportData report;
    report.AddRow("<img src=x onerror=alert(1)>.txt", "The file is in use.", "error", true);
    report.AddRow("/docs/a.txt", "-", "OK", false);
    report.extraText = "Time taken: 1.25 secs";
    return ReportSummary(report.BuildHtml(kind), resultClass, "1 file failed.",
                         report.GetExtraText(), kind);
}

template <class T>
T* Child(wxWindow* parent, int id) {
    // Null comes back both when no child has the id and when the child is of another type.
    return dynamic_cast<T*>(parent->FindWindow(id));
}

// Answers the summary box the way the test says, clicking its buttons as a person would.
class ExpectSummary : public wxExpectModalBase<ReportSummaryDlg, ExpectSummary> {
public:
    explicit ExpectSummary(std::function<void(ReportSummaryDlg*)> act) : m_act(std::move(act)) {}

protected:
    // This runs in place of the modal loop, and its result becomes that of ShowModal. The action
    // must therefore click a button that sets the return code.
    int OnInvoked(ReportSummaryDlg* dlg) const override {
        m_act(dlg);
        return dlg->GetReturnCode();
    }

private:
    std::function<void(ReportSummaryDlg*)> m_act;
};

class ExpectReport : public wxExpectModalBase<CReportDlg, ExpectReport> {
public:
    explicit ExpectReport(CString* shownText) : m_shownText(shownText) {}

protected:
    // The text is taken before the OK click, while the page is certain to be in the view. It
    // leaves through a pointer because this method is const.
    int OnInvoked(CReportDlg* dlg) const override {
        *m_shownText = dlg->GetView()->ToText().utf8_string();
        TestSupport::ClickButton(dlg->FindWindow("ButtonOK"));
        EXPECT_NE(dlg->FindWindow("ButtonPrint"), nullptr);
        return dlg->GetReturnCode();
    }

private:
    CString* m_shownText;
};

TEST(ReportSummaryDlg, ViewReportOpenLocationAndCloseAnswerWithoutBlocking) {
    const ReportSummary summary = MakeSummary(2, 0);
    std::vector<CString> opened;
    // Recording the path keeps a real file manager from starting. The recorder refers to a local
    // vector, so the previous opener must be back before the test ends.
    LocationOpener previous = SetLocationOpener([&](const CString& path) {
        opened.push_back(path);
        return true;
    });
    CString shownText;
    wxTEST_DIALOG(ShowReportSummary(summary, "/home/user/Encrypted"),
                  ExpectSummary([](ReportSummaryDlg* dlg) {
                      // This click opens the report window from within the summary's own action,
                      // so the second expectation is used up before the first has returned.
                      TestSupport::ClickButton(dlg->FindWindow(ReportSummaryDlg::IDC_VIEW_REPORT));
                      TestSupport::ClickButton(
                          dlg->FindWindow(ReportSummaryDlg::IDC_OPEN_LOCATION));
                      TestSupport::ClickButton(dlg->FindWindow(ReportSummaryDlg::IDC_CLOSE));
                      EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
                  }),
                  ExpectReport(&shownText));
    SetLocationOpener(previous);
    EXPECT_EQ(opened, std::vector<CString>{"/home/user/Encrypted"});

    // The page went to the private runtime folder, readable by the user alone, and the
    // hostile name shows as text.
    const CString path = Tresora::Platform::PrivateRuntimePath(CReportDlg::kReportFileName);
    EXPECT_EQ(TestSupport::ReadFile(path), summary.page);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // ToText gives the rendered text, in which a real image tag would not appear. Finding the name
    // whole proves that it was escaped.
    EXPECT_NE(shownText.find("<img src=x onerror=alert(1)>.txt"), CString::npos) << shownText;
    EXPECT_NE(shownText.find("Time taken: 1.25 secs"), CString::npos) << shownText;
}

TEST(ReportSummaryDlg, OpenLocationShowsOnlyForAPathOfThreeCharactersOrMore) {
    const ReportSummary summary = MakeSummary(0, 0);
    for (const auto& [path, shown] : std::vector<std::pair<CString, bool>>{
             {"", false}, {"/a", false}, {"/ab", true}, {"/home/user", true}}) {
        // The dialog is never shown, yet IsShown still works on its children, since it reports a
        // window's own flag and not whether it is visible on screen.
        ReportSummaryDlg dlg(nullptr, &summary, path);
        wxWindow* open = dlg.FindWindow(ReportSummaryDlg::IDC_OPEN_LOCATION);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->IsShown(), shown) << path;
        EXPECT_EQ(open->IsEnabled(), shown) << path;
    }
}

TEST(ReportSummaryDlg, PicturesAndTitleFollowTheResultClassAndKind) {
    // Class 0 shows the success picture, 1 and 2 the failure picture, and 3 neither. The title
    // depends on the kind alone, and kind 3 has an empty one.
    struct {
        int resultClass, kind;
        bool okPicture, failedPicture;
        const char* title;
    } const cases[] = {
        {0, 0, true, false, "Encryption"},  {1, 1, false, true, "Decryption"},
        {2, 7, false, true, "File Shredder"}, {3, 3, false, false, ""},
        {0, 12, true, false, "Import Tresora 2 Professional project file"},
    };
    for (const auto& c : cases) {
        const ReportSummary summary = MakeSummary(c.resultClass, c.kind);
        ReportSummaryDlg dlg(nullptr, &summary, "");
        EXPECT_EQ(dlg.GetTitle(), "Tresora 2 Professional");
        EXPECT_EQ(dlg.FindWindow(ReportSummaryDlg::IDC_PICTURE_OK)->IsShown(), c.okPicture);
        EXPECT_EQ(dlg.FindWindow(ReportSummaryDlg::IDC_PICTURE_FAILED)->IsShown(),
                  c.failedPicture);
        EXPECT_EQ(dlg.FindWindow("SummaryTitle")->GetLabel(), c.title);
        EXPECT_EQ(Child<wxStaticText>(&dlg, ReportSummaryDlg::IDC_MESSAGE)->GetLabelText(),
                  "1 file failed.");
        EXPECT_EQ(Child<wxStaticText>(&dlg, ReportSummaryDlg::IDC_EXTRA_TEXT)->GetLabelText(),
                  "Time taken: 1.25 secs");
    }
}

TEST(CReportDlg, ShowsThePageFromMemoryWhenTheReportFileCannotBeWritten) {
    // A stale report from an earlier run must not be what the user sees.
    const CString runtime = getenv("XDG_RUNTIME_DIR");
    const CString folder = runtime + "/Tresora2Pro";
    std::filesystem::remove_all(folder);
    // A plain file now occupies the folder's name, so the report has nowhere to be written.
    TestSupport::WriteFile(folder, "not a folder");  // the private folder is refused
    CReportDlg dlg(nullptr);
    dlg.page = MakeSummary(2, 1).page;
    // The empty path says that no file was written, and the view must still hold the page,
    // recognised by the "Decryption" title that kind 1 gives.
    EXPECT_EQ(dlg.PreparePage(), "");
    EXPECT_NE(dlg.GetView()->ToText().Find("Decryption"), wxNOT_FOUND);
    // The blocking file has to go, or later tests in the same runtime folder could not write their
    // report.
    std::filesystem::remove(folder);
}

}  // namespace

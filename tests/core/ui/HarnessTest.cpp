// The harness itself and the GUI seams: the windowed prompt, the message pump, the pickers.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/tooltip.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/ui/DialogHelpers.h"
#include "core/ui/GuiMessagePump.h"
#include "tests/support/ui/GuiTest.h"
#include "platform/Prompt.h"
#include "core/progress/PumpWaitingMessages.h"
#include "tests/support/TempDir.h"
#include "core/ui/WxPrompt.h"

using namespace Tresora::Platform;
using Tresora::UI::GuiPumpWaitingMessages;
using Tresora::UI::WxPrompt;

namespace {

// Expects a message box with the given text and title, and answers it with id.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
public:
    ExpectMessageBox(wxString text, wxString title, long icon, int id)
        : m_text(std::move(text)), m_title(std::move(title)), m_icon(icon), m_id(id) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(dlg->GetMessage(), m_text);
        EXPECT_EQ(dlg->GetTitle(), m_title);
        // The style also holds button flags; the mask leaves the icon bits to compare.
        EXPECT_EQ(dlg->GetMessageDialogStyle() & wxICON_MASK, m_icon);
        // The modal hook hands this id back as the result of ShowModal, so no box waits for a
        // click.
        return m_id;
    }

private:
    wxString m_text, m_title;
    long m_icon;
    int m_id;
};

TEST(WxPrompt, ShowsAMessageBoxTitledWithTheProductAndMapsTheAnswer) {
    ScopedPrompt scoped(std::make_shared<WxPrompt>());
    PromptAnswer answer;
    wxTEST_DIALOG(answer = ShowPrompt("Shred the file?", "", PromptIcon::Question,
                                      PromptButtons::YesNo),
                  ExpectMessageBox("Shred the file?", "Tresora 2 Professional", wxICON_QUESTION,
                                   wxID_NO));
    EXPECT_EQ(answer, PromptAnswer::No);
    // The retry prompt is answered with wxID_OK, which must come back as Retry. A title given by
    // the caller is shown unchanged.
    wxTEST_DIALOG(answer = ShowPrompt("Could not write.", "Own title", PromptIcon::Exclamation,
                                      PromptButtons::RetryCancel),
                  ExpectMessageBox("Could not write.", "Own title", wxICON_EXCLAMATION, wxID_OK));
    EXPECT_EQ(answer, PromptAnswer::Retry);
}

TEST(WxPrompt, ARequestFromAWorkerIsShownOnTheGuiThread) {
    ScopedPrompt scoped(std::make_shared<WxPrompt>());
    // Atomic because the GUI thread polls it while the worker sets it. The plain answer needs no
    // such care: it is read after the join.
    std::atomic<bool> done{false};
    PromptAnswer answer = PromptAnswer::Cancel;
    std::thread worker([&] {
        answer = ShowPrompt("From a worker", "", PromptIcon::Information, PromptButtons::YesNo);
        done = true;
    });
    // The worker is blocked in ShowPrompt until this thread handles its request, so events must
    // run here before the join. Joining first would leave both threads waiting. The loop runs
    // inside wxTEST_DIALOG so that the expectation is in force when the box opens.
    wxTEST_DIALOG(EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return done.load(); })),
                  ExpectMessageBox("From a worker", "Tresora 2 Professional", wxICON_INFORMATION,
                                   wxID_YES));
    worker.join();
    EXPECT_EQ(answer, PromptAnswer::Yes);
}

void ShowUnexpectedBox() {
    wxMessageDialog box(nullptr, "nobody expects this");
    EXPECT_EQ(box.ShowModal(), wxID_CANCEL);  // cancelled, never waits for a person
}

TEST(Harness, AnUnexpectedDialogFailsTheTestWithoutBlocking) {
    // The macro wants exactly one failure, the one raised for the dialog. A result other than
    // wxID_CANCEL would add a second from ShowUnexpectedBox and fail this test as well.
    EXPECT_NONFATAL_FAILURE(ShowUnexpectedBox(), "nobody expects this");
}

void FailAWxAssertion() { wxFAIL_MSG("a wx assertion"); }

// Needs a wx build with assertions enabled; where they are compiled out, wxFAIL_MSG does nothing
// and the expected failure is missing.
TEST(Harness, WxAssertionsBecomeTestFailures) {
    EXPECT_NONFATAL_FAILURE(FailAWxAssertion(), "a wx assertion");
}

TEST(MessagePump, HandlesWaitingEventsButNeverInsideItself) {
    int first = 0, second = 0;
    // Starts as true so that the last check also fails if the first callback never runs.
    bool secondRanInsideFirst = true;
    wxTheApp->CallAfter([&] {
        ++first;
        GuiPumpWaitingMessages();  // nested: must return without handling anything
        secondRanInsideFirst = second != 0;
    });
    // Queued before the pump starts, so the nested call has an event it could wrongly handle. In
    // the right order first becomes 1, the nested call returns, second is still 0 and the flag
    // turns false.
    wxTheApp->CallAfter([&] { ++second; });
    EXPECT_EQ(GuiPumpWaitingMessages(), 0);
    // The outer call may return with the second callback still queued; this runs events until it
    // has been handled.
    TestSupport::RunEventsUntil([&] { return second != 0; });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(secondRanInsideFirst);
}

TEST(MessagePump, IsTheCoresPumpOnceInstalled) {
    int ran = 0;
    wxTheApp->CallAfter([&] { ++ran; });
    Tresora::UI::InstallGuiMessagePump();
    EXPECT_EQ(Tresora::PumpWaitingMessages(), 0);
    // The pump is shared by the whole process, so it is taken out again before other tests run.
    Tresora::SetMessagePump({});
    EXPECT_EQ(ran, 1);
}

TEST(MessagePump, DoesNothingOnAWorkerThread) {
    int ran = 0;
    wxTheApp->CallAfter([&] { ++ran; });
    // Joined at once, so the GUI thread handles no events meanwhile and ran can stay 0 only if the
    // worker's call left the queue alone.
    std::thread([] { EXPECT_EQ(GuiPumpWaitingMessages(), 0); }).join();
    EXPECT_EQ(ran, 0);
    // The same event is handled now, which shows that the worker's call left it queued and did not
    // drop it.
    GuiPumpWaitingMessages();
    EXPECT_EQ(ran, 1);
}

TEST(FolderPicker, GivesOnlyRealFoldersAndKeepsTheResultOnCancel) {
    TestSupport::TempDir dir;
    CString result = "unchanged";
    {
        TestSupport::ScopedFolderPicker picker(dir.path());
        EXPECT_TRUE(BrowseForFolder(nullptr, "Choose the destination", result, "/tmp"));
        EXPECT_EQ(result, dir.path());
        ASSERT_EQ(picker.Calls().size(), 1u);
        EXPECT_EQ(picker.Calls()[0].title, "Choose the destination");
        EXPECT_EQ(picker.Calls()[0].initialFolder, "/tmp");
    }
    // Set back after the successful pick, so that a write by either of the two failing calls below
    // would show.
    result = "unchanged";
    {
        TestSupport::ScopedFolderPicker cancelled("");
        EXPECT_FALSE(BrowseForFolder(nullptr, "t", result, ""));
    }
    {
        // Something without a folder of the file system behind it.
        TestSupport::ScopedFolderPicker virtualItem(dir / "no-such-folder");
        // The picker does answer with a path here, but the folder does not exist. BrowseForFolder
        // has to check that itself and leave result alone.
        EXPECT_FALSE(BrowseForFolder(nullptr, "t", result, ""));
    }
    EXPECT_EQ(result, "unchanged");
}

// The folder dialog opens with the title; the test cancels it (the native dialog knows its
// folders only once it is on screen).
class ExpectDirDialog : public wxExpectModalBase<wxDirDialog, ExpectDirDialog> {
protected:
    int OnInvoked(wxDirDialog* dlg) const override {
        EXPECT_EQ(dlg->GetMessage(), "Pick");
        return wxID_CANCEL;
    }
};

// Checks that the request's title reaches the dialog, then cancels; PickFiles must turn that into
// an empty list.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
protected:
    int OnInvoked(wxFileDialog* dlg) const override {
        EXPECT_EQ(dlg->GetMessage(), "Key file");
        return wxID_CANCEL;
    }
};

TEST(Pickers, AreReplaceableAndDefaultToTheDialogs) {
    TestSupport::TempDir dir;
    CString result = "unchanged";
    // Starts as true, so the cancelled dialog has to change it.
    bool ok = true;
    wxTEST_DIALOG(ok = BrowseForFolder(nullptr, "Pick", result, dir.path()),
                  ExpectDirDialog());
    EXPECT_FALSE(ok);
    EXPECT_EQ(result, "unchanged");

    FilePickRequest request;
    request.title = "Key file";
    request.folder = "/tmp";
    {
        // The picker replaces the dialog within this block; the dialog expected after it shows
        // that the replacement has ended. The path is handed back although the test creates no
        // such file.
        TestSupport::ScopedFilePicker picker({"/a/key.bin"});
        EXPECT_EQ(PickFiles(request), std::vector<CString>{"/a/key.bin"});
        ASSERT_EQ(picker.Calls().size(), 1u);
        EXPECT_EQ(picker.Calls()[0].title, "Key file");
    }
    std::vector<CString> chosen{"x"};
    wxTEST_DIALOG(chosen = PickFiles(request), ExpectFileDialog());
    EXPECT_TRUE(chosen.empty());
}

}  // namespace

namespace {

// The panel and the button belong to their parent windows, so destroying the frame at the end
// frees all three.
TEST(DialogHelpers, MoveResizeFontAndImageButton) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "helpers");
    auto* panel = new wxPanel(frame);
    auto* child = new wxButton(panel, wxID_ANY, "x", wxPoint(40, 50), wxSize(80, 30));
    // The vertical distance comes before the horizontal one: from (40, 50), -30 and 5 lead to (45,
    // 20).
    EXPECT_TRUE(MoveWindowBy(panel, child, -30, 5));
    EXPECT_EQ(child->GetPosition(), wxPoint(45, 20));
    EXPECT_EQ(child->GetSize(), wxSize(80, 30));
    // The frame is the button's grandparent, and a direct parent is required. The position checked
    // later shows that the refused call moved nothing.
    EXPECT_FALSE(MoveWindowBy(frame, child, 1, 1));  // not a child of that window
    // The flag picks the side: true changes the width from 80 to 100, false the height from 30 to
    // 20. The top left corner stays put.
    EXPECT_TRUE(ResizeWindowBy(child, 20, true));
    EXPECT_TRUE(ResizeWindowBy(child, -10, false));
    EXPECT_EQ(child->GetSize(), wxSize(100, 20));
    EXPECT_EQ(child->GetPosition(), wxPoint(45, 20));

    wxFont font;
    ASSERT_TRUE(CreateDpiScaledFont(font, 16));
    EXPECT_EQ(font.GetFaceName(), "Arial");
    // Pango keeps sizes in points, so the pixel height comes back within a pixel.
    EXPECT_NEAR(font.GetPixelSize().GetHeight(), DpiScaledHeight(16, GetDpiClass()), 1);

    SetupImageButton(child, "button-close.png", "Close the box");
    EXPECT_TRUE(child->GetBitmap().IsOk());
    EXPECT_EQ(child->GetBitmap().GetWidth(), 16);
    ASSERT_NE(child->GetToolTip(), nullptr);
    EXPECT_EQ(child->GetToolTip()->GetTip(), "Close the box");
    EXPECT_EQ(child->GetBackgroundColour(), *wxWHITE);
    EXPECT_TRUE(SetToolTipTitle(child, 1, "Close"));
    EXPECT_TRUE(child->GetToolTip()->GetTip().EndsWith("Close\nClose the box"));
    // A new title must replace the old one. If titles piled up, the tip would end in Again, Close
    // and Close the box on three lines, and the check below would fail.
    EXPECT_TRUE(SetToolTipTitle(child, 1, "Again"));
    EXPECT_TRUE(child->GetToolTip()->GetTip().EndsWith("Again\nClose the box"));
    // Destroy may put off the deletion of a frame, so pending events are run to finish it before
    // the next test.
    frame->Destroy();
    TestSupport::RunPendingEvents();
}

}  // namespace

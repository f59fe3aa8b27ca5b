// The password edit under a real (virtual) display: its prompt, its rating, its change notice
// and its keyboard button.
#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>

#include "core/ui/CDimEditCtrlLight.h"
#include "tests/support-gui/GuiTest.h"
#include "platform/Prompt.h"
#include "core/ui/VirtualKeyboard.h"

using namespace Tresora::Platform;

namespace {

// Puts the edit in a frame beside the label, advice and picture it can report to, and counts the
// events that reach the frame. Nothing is connected at first: each test calls SetNotifyOwner or
// SetFeedbackIndicator for the part it checks.
class PasswordEdit : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "test");
        edit = new CDimEditCtrlLight(frame, wxID_ANY, wxTE_PASSWORD);
        label = new wxStaticText(frame, wxID_ANY, "");
        advice = new wxStaticText(frame, wxID_ANY, "");
        image = new wxStaticBitmap(frame, wxID_ANY, wxBitmap(8, 8));
        // Six pictures, one for each rating index, with red rising from 0 to 200 in steps of 40.
        for (int i = 0; i < 6; ++i) {
            wxImage img(8, 8);
            img.SetRGB(wxRect(0, 0, 8, 8), i * 40, 0, 0);
            images.emplace_back(img);
        }
        // Command events climb from a child to its parents, so a text event the edit let through
        // would be counted here.
        frame->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
            ++parentTextEvents;
            e.Skip();
        });
        // The change notice arrives as a menu command and is told apart by its id.
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            if (e.GetId() == kDimEditChangedCommand) ++changeNotices;
        });
        frame->Show();
    }
    void TearDown() override {
        // Destroy() only queues the frame for deletion. Its handlers hold this, so the events are
        // run while the fixture still exists.
        frame->Destroy();
        TestSupport::RunPendingEvents();
    }

    // The index of the picture the image shows, -1 when none of the rating pictures.
    int ShownImage() const {
        // IsSameAs compares the shared bitmap data, not the pixels: a new bitmap of the same
        // colour would not match.
        for (size_t i = 0; i < images.size(); ++i)
            if (image->GetBitmap().IsSameAs(images[i])) return int(i);
        return -1;
    }

    // The frame is the parent of the controls below and deletes them with itself, so the fixture
    // frees none of them.
    wxFrame* frame;
    CDimEditCtrlLight* edit;
    wxStaticText* label;
    wxStaticText* advice;
    wxStaticBitmap* image;
    std::vector<wxBitmap> images;
    int parentTextEvents = 0;
    int changeNotices = 0;
};

// WriteText raises a text event as typing does. The count is read only after the pending events
// have run, since a posted notice is not handled before that. With notices switched off, the
// second letter must leave the count at 1.
TEST_F(PasswordEdit, TypingOneCharacterPostsExactlyOneChangeNoticeAndNoTextEvent) {
    edit->SetNotifyOwner(frame, true);
    edit->GetTextCtrl()->WriteText("a");
    TestSupport::RunPendingEvents();
    EXPECT_EQ(changeNotices, 1);
    EXPECT_EQ(parentTextEvents, 0);
    edit->SetNotifyOwner(frame, false);
    edit->GetTextCtrl()->WriteText("b");
    TestSupport::RunPendingEvents();
    EXPECT_EQ(changeNotices, 1);
}

// The prompt is kept as the hint of the inner text control. Filling the field turns the dim state
// off, and emptying it again brings the state back with the same hint.
TEST_F(PasswordEdit, ThePromptShowsWhileTheFieldIsEmpty) {
    edit->SetDimText("Enter your password");
    EXPECT_EQ(edit->GetTextCtrl()->GetHint(), "Enter your password");
    EXPECT_TRUE(edit->GetShowDimControl());
    edit->SetValue("x");
    EXPECT_FALSE(edit->GetShowDimControl());
    edit->SetValue("");
    EXPECT_TRUE(edit->GetShowDimControl());
    EXPECT_EQ(edit->GetTextCtrl()->GetHint(), "Enter your password");
}

// Each channel is added on its own and wraps at 256 instead of stopping at 255: white gives 255 +
// 192 = 447, less 256 is 191, while black gives 0 + 192 = 192.
TEST_F(PasswordEdit, TheDimColourIsTheWindowColourPlusTheOffsets) {
    EXPECT_EQ(CDimEditCtrlLight::DimColourFor(*wxWHITE, 192, 192, 192), wxColour(191, 191, 191));
    EXPECT_EQ(CDimEditCtrlLight::DimColourFor(*wxBLACK, 192, 192, 192), wxColour(192, 192, 192));
    EXPECT_EQ(CDimEditCtrlLight::DimColourFor(wxColour(10, 20, 30), 1, 2, 3), wxColour(11, 22, 33));
}

TEST_F(PasswordEdit, RatesWhatIsTypedWithImageAdviceAndLabel) {
    edit->SetFeedbackIndicator(image, advice, label, images);
    struct {
        const char* text;
        const char* label;
        int image;
        const char* adviceStart;
    } const cases[] = {
        {"password", "Common", CDimEditCtrlLight::ImageCommon, "Your password is very common"},
        {"zqx", "Too Short", CDimEditCtrlLight::ImageShort, "Your password is very short"},
        {"zqxjvkw", "Very Weak", CDimEditCtrlLight::ImageShort, "Try making your password longer"},
        {"zqxjvkwpmb", "Weak", CDimEditCtrlLight::ImageWeak, "Your password is weak"},
        {"zqxjvkwpmb42", "Fair", CDimEditCtrlLight::ImageFair, "Your password is fairly secure"},
        {"Zqxjvkwpmb4!", "Good", CDimEditCtrlLight::ImageGood, "Your password is good enough"},
        {"XYZ!q@w#e123rty", "Strong", CDimEditCtrlLight::ImageStrong, "Your password is very strong"},
        {"", "Enter a password", CDimEditCtrlLight::ImageShort, "Your password is very short"},
    };
    // All rows go through the same control, so each must replace the feedback of the row before;
    // the empty last row has to clear "Strong". The image constants are compared with positions in
    // images, so their values must follow that order. Two ratings can share a picture: "zqx" and
    // "zqxjvkw" differ in label but both show ImageShort.
    for (const auto& c : cases) {
        edit->SetValue(c.text);
        EXPECT_EQ(label->GetLabel(), c.label) << c.text;
        EXPECT_EQ(ShownImage(), c.image) << c.text;
        EXPECT_TRUE(advice->GetLabel().StartsWith(c.adviceStart)) << c.text;
    }
}

// A static text given as owner receives the rating in place of the label from
// SetFeedbackIndicator, which then stays empty.
TEST_F(PasswordEdit, TheOwnerTakesOverTheLabelText) {
    edit->SetFeedbackIndicator(image, advice, label, images);
    auto* owner = new wxStaticText(frame, wxID_ANY, "");
    edit->SetNotifyOwner(owner, true);
    edit->SetValue("zqxjvkwpmb");
    EXPECT_EQ(owner->GetLabel(), "Weak");
    EXPECT_EQ(label->GetLabel(), "");
}

// A stand-in for the dialog library's keyboard: records the initial text and answers.
const char* g_keyboardAnswer = "";
std::string g_keyboardInitial;
// strncpy fills the rest of the 511 bytes with zeros after a shorter answer, so result must have
// room for at least that many.
void FakeKeyboard(const char* initial, char* result, int, int) {
    g_keyboardInitial = initial;
    strncpy(result, g_keyboardAnswer, 511);
}

TEST_F(PasswordEdit, TheKeyboardButtonSaysWhenTheKeyboardIsMissing) {
    edit->ShowVirtualKeyboard(true);
    ASSERT_TRUE(edit->HasVirtualKeyboardButton());
    auto prompt = std::make_shared<ScriptedPrompt>();
    ScopedPrompt scoped(prompt);
    // An empty function from the finder stands for a keyboard that is not there. The scripted
    // prompt takes the message, so no box opens.
    auto previous = Tresora::UI::SetVirtualKeyboardFinder([] { return VirtualKeyboardFunction(); });
    TestSupport::ClickButton(edit->GetKeyboardButton());
    // Put back before the ASSERT below, which leaves the test at once when it fails and would
    // carry this finder into later tests. The same ASSERT guards the reads of Requests()[0].
    Tresora::UI::SetVirtualKeyboardFinder(previous);
    ASSERT_EQ(prompt->Count(), 1u);
    EXPECT_EQ(prompt->Requests()[0].text, "The on-screen keyboard is not available.");
    EXPECT_EQ(prompt->Requests()[0].title, "Tresora 2 Professional");
    edit->ShowVirtualKeyboard(false);
    EXPECT_FALSE(edit->HasVirtualKeyboardButton());
}

TEST_F(PasswordEdit, TheKeyboardsTextReplacesTheFieldUnlessCancelled) {
    edit->SetNotifyOwner(frame, true);
    edit->SetValue("start");
    TestSupport::RunPendingEvents();
    // Setting "start" may itself have sent a notice, so the count begins again from zero here.
    changeNotices = 0;
    auto previous = Tresora::UI::SetVirtualKeyboardFinder([] { return &FakeKeyboard; });
    // The answer "-" means cancelled: the field keeps "start" and no notice is sent.
    g_keyboardAnswer = "-";
    edit->OnBrowse();
    TestSupport::RunPendingEvents();
    EXPECT_EQ(g_keyboardInitial, "start");
    EXPECT_EQ(edit->GetValue(), "start");
    EXPECT_EQ(changeNotices, 0);
    // The literal is split because the "e" after \x9f would otherwise be read as another hex
    // digit. The bytes are UTF-8, hence FromUTF8 in the comparison, and the accepted text counts
    // as one change.
    g_keyboardAnswer = "Gr\xc3\xb6\xc3\x9f" "e2024!";
    edit->OnBrowse();
    TestSupport::RunPendingEvents();
    EXPECT_EQ(edit->GetValue(), wxString::FromUTF8("Gr\xc3\xb6\xc3\x9f" "e2024!"));
    EXPECT_EQ(changeNotices, 1);
    Tresora::UI::SetVirtualKeyboardFinder(previous);
}

}  // namespace

// The password edit under a real (virtual) display: its prompt, its rating, its change notice
// and its keyboard button.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <cstring>

#include "core/ui/CDimEditCtrlLight.h"
#include "tests/support/ui/GuiTest.h"
#include "platform/Prompt.h"
#include "core/model/VirtualKeyboard.h"

using namespace Tresora::Platform;

namespace {

// Checks the password edit by changing its text and then reading what came of it: the prompt, the
// rating shown in other controls, the notices sent to its owner or the text brought back by the
// on-screen keyboard. The fixture gives each test a fresh frame with the edit and the controls
// that may show its rating, none of them connected until the test does so. Prompt and rating are
// read straight after the call, while notices are counted in the frame's handlers, so those tests
// run the pending events first. The keyboard tests swap the finder for their own and put the
// previous one back.
class PasswordEdit : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "test");
        edit = new CDimEditCtrlLight(frame, wxID_ANY, wxTE_PASSWORD);
        label = new wxStaticText(frame, wxID_ANY, "");
        advice = new wxStaticText(frame, wxID_ANY, "");
        image = new wxStaticBitmap(frame, wxID_ANY, wxBitmap(8, 8));
        for (int i = 0; i < 6; ++i) {
            wxImage img(8, 8);
            img.SetRGB(wxRect(0, 0, 8, 8), i * 40, 0, 0);
            images.emplace_back(img);
        }
        // Command events climb from a control to its parents, so a text event that the edit lets
        // through from its inner control would be counted here.
        frame->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
            ++parentTextEvents;
            e.Skip();
        });
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            if (e.GetId() == kDimEditChangedCommand) ++changeNotices;
        });
        frame->Show();
    }
    // Destroying a frame is only a request that is carried out when events run, so the queue is
    // worked off before the next test builds its own. The child controls go with the frame, which
    // is why none is deleted here.
    void TearDown() override {
        frame->Destroy();
        TestSupport::RunPendingEvents();
    }

    // The index of the picture the image shows, -1 when none of the rating pictures.
    int ShownImage() const {
        // IsSameAs compares the shared bitmap data and not the pixels, so only a picture taken
        // from this vector matches. The blank bitmap from SetUp gives -1 until a rating has been
        // shown.
        for (size_t i = 0; i < images.size(); ++i)
            if (image->GetBitmap().IsSameAs(images[i])) return int(i);
        return -1;
    }

    wxFrame* frame;
    CDimEditCtrlLight* edit;
    wxStaticText* label;
    wxStaticText* advice;
    wxStaticBitmap* image;
    std::vector<wxBitmap> images;
    int parentTextEvents = 0;
    int changeNotices = 0;
};

TEST_F(PasswordEdit, TypingOneCharacterPostsExactlyOneChangeNoticeAndNoTextEvent) {
    edit->SetNotifyOwner(frame, true);
    edit->GetTextCtrl()->WriteText("a");
    TestSupport::RunPendingEvents();
    EXPECT_EQ(changeNotices, 1);
    EXPECT_EQ(parentTextEvents, 0);
    // With notices switched off, the second character must leave the count at 1, although the
    // field does change.
    edit->SetNotifyOwner(frame, false);
    edit->GetTextCtrl()->WriteText("b");
    TestSupport::RunPendingEvents();
    EXPECT_EQ(changeNotices, 1);
}

TEST_F(PasswordEdit, ThePromptShowsWhileTheFieldIsEmpty) {
    edit->SetDimText("Enter your password");
    EXPECT_TRUE(edit->GetShowDimControl());
    EXPECT_TRUE(edit->IsDimTextDrawn());
    edit->SetValue("x");
    EXPECT_FALSE(edit->GetShowDimControl());
    EXPECT_FALSE(edit->IsDimTextDrawn());
    edit->SetValue("");
    EXPECT_TRUE(edit->GetShowDimControl());
    EXPECT_TRUE(edit->IsDimTextDrawn());
}

// The pixels of the prompt's colour (the window colour plus the offsets) in what the field
// draws, in its present state (the focus included), onto a white picture of its size.
int DimPixelsDrawn(CDimEditCtrlLight* edit) {
    GtkWidget* widget = static_cast<GtkWidget*>(edit->GetTextCtrl()->GetHandle());
    // The allocated size is that of the last layout, so the frame has to be on screen before this
    // is called.
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    // Cairo may still hold drawing back, and the flush makes the pixel data complete before it is
    // read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // A row may be longer than width * 4 bytes, so rows are stepped by the stride.
    const int stride = cairo_image_surface_get_stride(surface);
    const wxColour dim = edit->GetDimColour();
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = data + y * stride + x * 4;  // B, G, R, unused
            // Each channel may differ by up to 7, so for a dim value of 191 anything from 184 to
            // 198 counts. The blended edges of letters mostly fall outside that and are not
            // counted.
            count += std::abs(p[2] - dim.Red()) < 8 && std::abs(p[1] - dim.Green()) < 8 &&
                     std::abs(p[0] - dim.Blue()) < 8;
        }
    cairo_surface_destroy(surface);
    return count;
}

// The focused first field of a dialog shows its prompt too (the toolkit's placeholder hides
// while the field has the focus).
TEST(PasswordPrompt, DrawnWhileTheEmptyFieldHasTheFocus) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "prompt", wxDefaultPosition, wxSize(320, 80));
    auto* edit = new CDimEditCtrlLight(frame, wxID_ANY);
    frame->Show();
    edit->GetTextCtrl()->SetFocus();
    // Focus arrives through events, and without this wait the field could be drawn unfocused,
    // which would not test the case at hand.
    ASSERT_TRUE(TestSupport::RunEventsUntil([&] { return edit->GetTextCtrl()->HasFocus(); }));
    const int frameOnly = DimPixelsDrawn(edit);  // the field's border may share the colour
    edit->SetDimText("Enter your password");
    EXPECT_TRUE(edit->IsDimTextDrawn());
    // Comparing with the count taken before the prompt was set leaves the prompt's own pixels, and
    // the margin of 20 keeps a few stray ones from passing the test.
    EXPECT_GT(DimPixelsDrawn(edit), frameOnly + 20);
    frame->Destroy();
    TestSupport::RunPendingEvents();
}

// Each channel is added on its own and wraps at 256: white gives 255 + 192 = 447, less 256 is 191,
// while black gives 0 + 192 = 192 with no wrap.
TEST_F(PasswordEdit, TheDimColourIsTheWindowColourPlusTheOffsets) {
    EXPECT_EQ(CDimEditCtrlLight::DimColourFor(*wxWHITE, 192, 192, 192), wxColour(191, 191, 191));
    EXPECT_EQ(CDimEditCtrlLight::DimColourFor(*wxBLACK, 192, 192, 192), wxColour(192, 192, 192));
    EXPECT_EQ(CDimEditCtrlLight::DimColourFor(wxColour(10, 20, 30), 1, 2, 3), wxColour(11, 22, 33));
}

// The image column is an index into the pictures handed over, so their order matters, and "Too
// Short", "Very Weak" and the empty field share one picture. "password" is rated as common
// although it is longer than "zqxjvkw". The empty text comes last to show that clearing the field
// replaces the "Strong" rating.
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
    for (const auto& c : cases) {
        edit->SetValue(c.text);
        EXPECT_EQ(label->GetLabel(), c.label) << c.text;
        EXPECT_EQ(ShownImage(), c.image) << c.text;
        EXPECT_TRUE(advice->GetLabel().StartsWith(c.adviceStart)) << c.text;
    }
}

TEST_F(PasswordEdit, TheOwnerTakesOverTheLabelText) {
    edit->SetFeedbackIndicator(image, advice, label, images);
    auto* owner = new wxStaticText(frame, wxID_ANY, "");
    // An owner that is a static text receives the rating as its label, where the frame in other
    // tests receives a command. The feedback label then keeps its initial empty text.
    edit->SetNotifyOwner(owner, true);
    edit->SetValue("zqxjvkwpmb");
    EXPECT_EQ(owner->GetLabel(), "Weak");
    EXPECT_EQ(label->GetLabel(), "");
}

// A stand-in for the dialog library's keyboard: records the initial text and answers.
const char* g_keyboardAnswer = "";
// The keyboard is a plain function that cannot capture anything, so its answer and the text it was
// given pass through globals.
std::string g_keyboardInitial;
void FakeKeyboard(const char* initial, char* result, int, int) {
    g_keyboardInitial = initial;
    // At most 511 bytes are written, and a shorter answer is padded with zeros up to that length,
    // which also ends the string. The caller's buffer must hold at least that much.
    strncpy(result, g_keyboardAnswer, 511);
}

TEST_F(PasswordEdit, TheKeyboardButtonSaysWhenTheKeyboardIsMissing) {
    edit->ShowVirtualKeyboard(true);
    ASSERT_TRUE(edit->HasVirtualKeyboardButton());
    auto prompt = std::make_shared<ScriptedPrompt>();
    ScopedPrompt scoped(prompt);
    auto previous = Tresora::UI::SetVirtualKeyboardFinder([] { return VirtualKeyboardFunction(); });
    TestSupport::ClickButton(edit->GetKeyboardButton());
    // The finder is global, so it is restored before the assertions, where a failed ASSERT would
    // leave the test early.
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
    // Setting "start" posts a notice of its own. It is delivered first and then wiped from the
    // count, so that what follows comes from the keyboard alone.
    changeNotices = 0;
    auto previous = Tresora::UI::SetVirtualKeyboardFinder([] { return &FakeKeyboard; });
    // A lone "-" is the keyboard's answer for a cancelled entry, so the field keeps its text and
    // no notice is sent.
    g_keyboardAnswer = "-";
    edit->OnBrowse();
    TestSupport::RunPendingEvents();
    EXPECT_EQ(g_keyboardInitial, "start");
    EXPECT_EQ(edit->GetValue(), "start");
    EXPECT_EQ(changeNotices, 0);
    // The literal is split because a hex escape takes in every hex digit after it, and the "e2024"
    // would otherwise become part of \x9f.
    g_keyboardAnswer = "Gr\xc3\xb6\xc3\x9f" "e2024!";
    edit->OnBrowse();
    TestSupport::RunPendingEvents();
    EXPECT_EQ(edit->GetValue(), wxString::FromUTF8("Gr\xc3\xb6\xc3\x9f" "e2024!"));
    EXPECT_EQ(changeNotices, 1);
    Tresora::UI::SetVirtualKeyboardFinder(previous);
}

}  // namespace

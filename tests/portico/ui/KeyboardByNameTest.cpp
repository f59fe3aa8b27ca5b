// The on-screen keyboard of libPortico.so, opened twice from the core's password edit, which
// finds the library by name beside this program.
#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "core/ui/CDimEditCtrlLight.h"
#include "tests/portico/ui/DialogDriver.h"

namespace {

// Each round clicks the edit's keyboard button, and the click only returns once the queued handler
// has pressed the on-screen q key and OK. The text grows from "" to "q" to "qq", so the second
// keyboard has to open with what the first one gave back.
TEST(KeyboardByName, TheCoreEditOpensTheLibrarysKeyboardTwice) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "host");
    auto* edit = new CDimEditCtrlLight(frame, wxID_ANY, wxTE_PASSWORD);
    edit->ShowVirtualKeyboard(true);
    frame->Show();
    TestSupport::DialogDriver driver;
    std::vector<wxString> initial;
    auto typeQ = [&](wxDialog* keyboard) {
        auto* field = keyboard->FindWindow(12052);
        EXPECT_NE(field, nullptr);
        auto* text = field ? dynamic_cast<wxTextCtrl*>(field->GetChildren().front()) : nullptr;
        EXPECT_NE(text, nullptr);
        // Taken before the key is pressed, so it is the text the keyboard opened with.
        if (text) initial.push_back(text->GetValue());
        TestSupport::ClickButton(keyboard->FindWindow(12014));
        return TestSupport::ClickAndReturn(keyboard, wxID_OK);
    };
    // Queued before the click: with an empty queue the driver lets the dialog run modally for
    // real, and the test would wait for a user.
    driver.Queue(typeQ);
    TestSupport::ClickButton(edit->GetKeyboardButton());
    EXPECT_EQ(edit->GetValue(), "q");
    driver.Queue(typeQ);
    TestSupport::ClickButton(edit->GetKeyboardButton());
    EXPECT_EQ(edit->GetValue(), "qq");
    EXPECT_EQ(initial, (std::vector<wxString>{"", "q"}));
    // Cancel leaves the field as it was.
    driver.Queue([](wxDialog* keyboard) { return TestSupport::ClickAndReturn(keyboard, wxID_CANCEL); });
    TestSupport::ClickButton(edit->GetKeyboardButton());
    EXPECT_EQ(edit->GetValue(), "qq");
    EXPECT_TRUE(driver.AllUsed());
    // A top-level window is deleted later, not inside Destroy, so the pending events are run
    // afterwards.
    frame->Destroy();
    TestSupport::RunPendingEvents();
}

}  // namespace

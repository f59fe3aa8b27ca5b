#pragma once
// What the dialog library's window tests share: typing into its edit fields, its "show
// password" setting, and the fixture each of its windows is tested in.
#include <gtest/gtest.h>
#include <wx/window.h>

#include <memory>
#include <string>

#include "platform/Prompt.h"
#include "portico/ui/CDimEditCtrl.h"
#include "portico/ui/DialogCommon.h"
#include "tests/portico/ui/DialogDriver.h"

namespace TestSupport {

// Puts text (UTF-8) into the edit field with that id inside the window.
inline void Type(wxWindow* window, int id, const std::string& text) {
    Child<CDimEditCtrl>(window, id)->SetValue(wxString::FromUTF8(text));
}

// Sets the stored "show password" choice the dialogs start from.
inline void SetShowPassword(unsigned long value) {
    CRegDWORD setting = Tresora::UI::ShowPasswordSetting();
    setting = value;
}

// A dialog of the library with the password hidden, its questions answered by a script and
// its modal dialogs driven by the test; the events it left are handled after each test.
class DialogLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { SetShowPassword(0); }
    void TearDown() override { RunPendingEvents(); }
    std::shared_ptr<Tresora::Platform::ScriptedPrompt> prompt =
        std::make_shared<Tresora::Platform::ScriptedPrompt>();
    Tresora::Platform::ScopedPrompt scopedPrompt{prompt};
    DialogDriver driver;
};

}  // namespace TestSupport

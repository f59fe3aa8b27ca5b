#pragma once
// Typing into the dialog library's edit fields, for its window tests.
#include <wx/window.h>

#include <string>

#include "portico/ui/CDimEditCtrl.h"
#include "tests/portico/ui/DialogDriver.h"

namespace TestSupport {

// Puts text (UTF-8) into the edit field with that id inside the window.
inline void Type(wxWindow* window, int id, const std::string& text) {
    Child<CDimEditCtrl>(window, id)->SetValue(wxString::FromUTF8(text));
}

}  // namespace TestSupport

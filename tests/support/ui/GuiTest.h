#pragma once
// Helpers of the GUI tests. The executable's wxApp is started before the first test (see
// GuiTestEnvironment.cpp); a modal dialog that no wxTEST_DIALOG expects fails the test and is
// cancelled, never shown, so no test waits for a person.
#include <wx/testing.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <vector>

#include "platform/CString.h"
#include "core/ui/DialogHelpers.h"

namespace TestSupport {

// Handles every event that is waiting now (GTK's and wx's own queues).
void RunPendingEvents();
// Handles events until done() holds or the time is up; returns done().
bool RunEventsUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Sends the button event a click on the button would send.
void ClickButton(wxWindow* button);
// Sends the key event Escape pressed in the window would send.
void PressEscape(wxWindow* window);
// True when the window has a child with the id and it is shown.
bool Shown(wxWindow* window, int id);
// True when the two pictures have the same size and colours.
bool SameImage(const wxBitmap& a, const wxBitmap& b);

// Answers the folder picker while it lives: each call is recorded and gets `answer` (empty:
// cancelled).
class ScopedFolderPicker {
public:
    explicit ScopedFolderPicker(CString answer);
    ~ScopedFolderPicker();
    struct Call {
        CString title;
        CString initialFolder;
    };
    const std::vector<Call>& Calls() const { return m_calls; }

private:
    CString m_answer;
    std::vector<Call> m_calls;
    FolderPicker m_previous;
};

// Answers the file picker while it lives with the given paths (empty: cancelled).
class ScopedFilePicker {
public:
    explicit ScopedFilePicker(std::vector<CString> answer);
    ~ScopedFilePicker();
    const std::vector<FilePickRequest>& Calls() const { return m_calls; }

private:
    std::vector<CString> m_answer;
    std::vector<FilePickRequest> m_calls;
    FilePicker m_previous;
};

// Lets modal dialogs really show while it lives, for a test that ends them itself. After it,
// the check for unexpected dialogs is asked before hooks that were registered inside it.
class ScopedRealDialogs {
public:
    ScopedRealDialogs();
    ~ScopedRealDialogs();
};

}  // namespace TestSupport

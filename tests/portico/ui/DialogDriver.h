#pragma once
// Drives the modal dialogs of a test: each dialog shown modally goes to the next handler
// queued, which works the dialog's controls (it is shown, not yet modal) and returns the code
// ShowModal gives back, usually the dialog's own return code after a click on OK or Cancel.
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <deque>
#include <functional>

#include "tests/support/ui/GuiTest.h"

namespace TestSupport {

class DialogDriver : public wxModalDialogHook {
public:
    using Handler = std::function<int(wxDialog*)>;
    DialogDriver() { Register(); }
    ~DialogDriver() override { Unregister(); }
    void Queue(Handler handler) { m_handlers.push_back(std::move(handler)); }
    bool AllUsed() const { return m_handlers.empty(); }

protected:
    int Enter(wxDialog* dialog) override {
        if (m_handlers.empty()) return wxID_NONE;
        Handler handler = std::move(m_handlers.front());
        m_handlers.pop_front();
        dialog->Show();
        const int code = handler(dialog);
        dialog->Hide();
        return code;
    }
    void Exit(wxDialog*) override {}

private:
    std::deque<Handler> m_handlers;
};

// The child of a window by id, as the type asked for.
template <class T>
T* Child(wxWindow* window, int id) {
    return dynamic_cast<T*>(window->FindWindow(id));
}

// Clicks the button with that id inside the window; returns the window's return code.
inline int ClickAndReturn(wxDialog* dialog, int id) {
    ClickButton(dialog->FindWindow(id));
    return dialog->GetReturnCode();
}

}  // namespace TestSupport

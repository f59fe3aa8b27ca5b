// Starts the executable's one wxApp before the first test and ends it after the last.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/ui/GuiTest.h"
#include "tests/support/TempDir.h"

// Last: its macros (None, Bool, Status) would otherwise reach the headers above.
#include <X11/Xlib.h>

namespace {

void FailOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion failed in " << func.utf8_string() << ": " << cond.utf8_string()
        << (msg.empty() ? "" : " - ") << msg.utf8_string();
}

// The last hook asked: any modal dialog that reaches it was not expected by a wxTEST_DIALOG.
class UnexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        wxString what = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) what = box->GetMessage();
        ADD_FAILURE() << "A modal dialog was shown unexpectedly: \"" << what.utf8_string()
                      << "\"";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

wxModalDialogHook* g_unexpectedDialogHook = nullptr;

// A connection to the display, held while the toolkit opens its own. An X server resets when
// its last client leaves, and a connection that comes while it resets is closed before it is
// set up: with the tests of a suite starting and ending side by side, the toolkit's one
// attempt would sometimes meet such a reset and the test would fail without a window. While
// this connection is open the server cannot reset; it is asked again until the display
// answers, and a display that does not answer within the bound still fails the run.
class HeldDisplay {
public:
    HeldDisplay() {
        if (!getenv("DISPLAY")) return;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(m_display = XOpenDisplay(nullptr)) &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~HeldDisplay() {
        if (m_display) XCloseDisplay(m_display);
    }
    HeldDisplay(const HeldDisplay&) = delete;
    HeldDisplay& operator=(const HeldDisplay&) = delete;

private:
    Display* m_display = nullptr;
};

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // No accessibility bus on the virtual display.
        setenv("NO_AT_BRIDGE", "1", 0);
        wxApp::SetInstance(new wxApp);
        static char name[] = "tresora-gui-tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        HeldDisplay held;
        if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
            // A failure here would make the test framework mark every test skipped, which
            // hides a display that did not come up: the process ends as failed instead, with
            // its temporary home removed as the framework would have.
            std::error_code ec;
            std::filesystem::remove_all(TestSupport::TestRoot(), ec);
            fprintf(stderr, "Cannot start the GUI (no display? GUI tests run under xvfb-run)\n");
            fflush(stderr);
            _Exit(EXIT_FAILURE);
        }
        wxSetAssertHandler(FailOnWxAssert);
        wxInitAllImageHandlers();
        m_hook.Register();
        g_unexpectedDialogHook = &m_hook;
        m_started = true;
    }

    void TearDown() override {
        if (!m_started) return;
        m_hook.Unregister();
        g_unexpectedDialogHook = nullptr;
        // Windows the tests closed are deleted on the next idle time.
        TestSupport::RunPendingEvents();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }

private:
    UnexpectedDialogHook m_hook;
    bool m_started = false;
};

// Registered before main() runs, so every GUI test executable gets the environment by
// linking this file.
const bool g_registered = [] {
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
    return true;
}();

}  // namespace

// The toolkit's libraries keep caches for the life of the process, which the leak checker of
// sanitizer builds would report; leaks in the suite's own code are still found.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libpango\n"
           "leak:libcairo.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libX11.so\n";
}

namespace TestSupport {

void RunPendingEvents() {
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    if (active) {
        active->YieldFor(wxEVT_CATEGORY_ALL);
        return;
    }
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    loop.YieldFor(wxEVT_CATEGORY_ALL);
}

bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        RunPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void ClickButton(wxWindow* button) {
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void PressEscape(wxWindow* window) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(window);
    window->ProcessWindowEvent(key);
}

bool Shown(wxWindow* window, int id) {
    wxWindow* w = window->FindWindow(id);
    return w && w->IsShown();
}

bool SameImage(const wxBitmap& a, const wxBitmap& b) {
    wxImage x = a.ConvertToImage(), y = b.ConvertToImage();
    return x.GetSize() == y.GetSize() &&
           std::equal(x.GetData(), x.GetData() + x.GetWidth() * x.GetHeight() * 3, y.GetData());
}

ScopedFolderPicker::ScopedFolderPicker(CString answer) : m_answer(std::move(answer)) {
    m_previous = SetFolderPicker(
        [this](wxWindow*, const CString& title, const CString& initial, CString& chosen) {
            m_calls.push_back({title, initial});
            if (m_answer.empty()) return false;
            chosen = m_answer;
            return true;
        });
}

ScopedFolderPicker::~ScopedFolderPicker() { SetFolderPicker(m_previous); }

ScopedFilePicker::ScopedFilePicker(std::vector<CString> answer) : m_answer(std::move(answer)) {
    m_previous = SetFilePicker([this](const FilePickRequest& r) {
        m_calls.push_back(r);
        return m_answer;
    });
}

ScopedFilePicker::~ScopedFilePicker() { SetFilePicker(m_previous); }

ScopedRealDialogs::ScopedRealDialogs() {
    if (g_unexpectedDialogHook) g_unexpectedDialogHook->Unregister();
}

ScopedRealDialogs::~ScopedRealDialogs() {
    if (g_unexpectedDialogHook) g_unexpectedDialogHook->Register();
}

}  // namespace TestSupport

// The inactivity lock's windows: dialogs cancelled and every window out of sight before the
// logon, the close after a failed logon only once the dialogs returned, the windows and the
// timer back after a good one; and the program's own input as the idle source.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/library/ui/WindowLock.h"
#include "tests/support/ui/GuiTest.h"

namespace {

using Tresora::UI::IdleSource;
using Tresora::UI::OwnInputIdleSource;
using Tresora::UI::WindowLock;

struct FakeIdle : IdleSource {
    uint64_t IdleMilliseconds() override { return ms; }
    uint64_t ms = 0;
};

// What the user could see: shown wx windows and visible GTK top-levels (native boxes too).
int VisibleWindows() {
    int visible = 0;
    for (wxWindow* w : wxTopLevelWindows) visible += w->IsShown();
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        GtkWindow* window = GTK_WINDOW(l->data);
        visible += gtk_widget_get_visible(GTK_WIDGET(window)) &&
                   gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL;
    }
    g_list_free(all);
    return visible;
}

TEST(WindowLock, CancelsDialogsAndHidesWindowsBeforeTheLogonThenClosesOrRestores) {
    enum class Dialog { Own, NativeBox };
    struct Row {
        Dialog dialog;
        int answer;
    };
    const std::vector<Row> rows = {{Dialog::Own, 4}, {Dialog::NativeBox, 4}, {Dialog::Own, 3},
                                   {Dialog::NativeBox, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.dialog == Dialog::Own ? "own dialog" : "message box") +
                     ", answer " + std::to_string(row.answer));
        TestSupport::ScopedRealDialogs real;
        std::vector<std::string> log;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(10, 10), wxSize(300, 200));
        frame->Bind(wxEVT_CLOSE_WINDOW, [&log, frame](wxCloseEvent&) {
            log.push_back("close");
            frame->Destroy();
        });
        auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(400, 10), wxSize(200, 100));
        wxWeakRef<wxWindow> mainAlive(frame), otherAlive(other);
        frame->Show();
        other->Show();

        FakeIdle idle;
        idle.ms = 10'000'000;
        WindowLock::Seams seams;
        seams.idle = &idle;
        seams.timeoutOn = [] { return true; };
        seams.timeoutMinutes = [] { return 1; };
        seams.forgetSecrets = [&] { log.push_back("forget"); };
        int visibleAtLogon = -1;
        seams.logon = [&] {
            log.push_back("logon");
            TestSupport::RunPendingEvents();
            visibleAtLogon = VisibleWindows();
            idle.ms = 0;  // the user just typed the password
            return row.answer;
        };
        auto lock = std::make_unique<WindowLock>(frame, seams);
        int returned = 0;
        frame->CallAfter([&] {
            lock->Lock().RestartInactivityTimer();
            ASSERT_TRUE(lock->Timer().IsRunning());
            // The first row waits for the timer's tick inside the dialog's own loop; the
            // others tick at once from there.
            if (&row != &rows.front()) frame->CallAfter([&] { lock->Lock().CheckInactivity(); });
            if (row.dialog == Dialog::Own) {
                wxDialog dialog(frame, wxID_ANY, "secret", wxDefaultPosition, wxSize(200, 100));
                returned = dialog.ShowModal();
            } else {
                wxMessageDialog box(frame, "secret", "box", wxYES_NO);
                returned = box.ShowModal();
            }
            log.push_back("returned");
        });
        ASSERT_TRUE(TestSupport::RunEventsUntil([&] {
            return row.answer == 4 ? !mainAlive : returned != 0 && frame->IsShown();
        }));
        TestSupport::RunPendingEvents();

        EXPECT_EQ(visibleAtLogon, 0);
        EXPECT_EQ(returned, wxID_CANCEL);
        if (row.answer == 4) {
            EXPECT_EQ(log, (std::vector<std::string>{"forget", "logon", "returned", "close"}));
        } else {
            EXPECT_EQ(log, (std::vector<std::string>{"forget", "logon", "returned"}));
            EXPECT_TRUE(frame->IsShown());
            EXPECT_TRUE(other->IsShown());
            EXPECT_TRUE(lock->Timer().IsRunning());
            frame->Destroy();
        }
        lock.reset();
        if (otherAlive) other->Destroy();
        TestSupport::RunPendingEvents();
    }
}

// Key and mouse events of the program's own windows stamp the idle time; other events do
// not. (Sent through wx, so other windows on a shared display play no part.)
TEST(WindowLock, OwnInputResetsTheIdleTime) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "input", wxPoint(0, 0), wxSize(300, 200));
    frame->Show();
    TestSupport::RunPendingEvents();
    OwnInputIdleSource idle;
    struct Row {
        wxEventType type;
        bool resets;
    };
    for (const Row& row : {Row{wxEVT_MOTION, true}, Row{wxEVT_KEY_DOWN, true},
                           Row{wxEVT_LEFT_DOWN, true}, Row{wxEVT_MOUSEWHEEL, true},
                           Row{wxEVT_SIZE, false}, Row{wxEVT_SET_FOCUS, false}}) {
        ASSERT_TRUE(TestSupport::RunEventsUntil([&] { return idle.IdleMilliseconds() >= 30; }));
        std::unique_ptr<wxEvent> event;
        if (row.type == wxEVT_KEY_DOWN)
            event = std::make_unique<wxKeyEvent>(row.type);
        else if (row.type == wxEVT_SIZE)
            event = std::make_unique<wxSizeEvent>(wxSize(300, 200));
        else if (row.type == wxEVT_SET_FOCUS)
            event = std::make_unique<wxFocusEvent>(row.type);
        else
            event = std::make_unique<wxMouseEvent>(row.type);
        event->SetEventObject(frame);
        frame->ProcessWindowEvent(*event);
        EXPECT_EQ(idle.IdleMilliseconds() < 30, row.resets) << "event " << row.type;
    }
    frame->Destroy();
    TestSupport::RunPendingEvents();
}

}  // namespace

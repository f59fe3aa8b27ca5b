// The progress bar, the two progress items and the progress thread on a (virtual) display.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/ui/CProgressThread.h"
#include "core/ui/CTextProgressCtrl.h"
#include "core/ui/ClassicProgressItem.h"
#include "core/ui/GuiProgressProxy.h"
#include "tests/support/ui/GuiTest.h"
#include "core/ui/RibbonProgressItem.h"

using namespace Tresora::UI;

namespace {

// A test with a frame on screen, destroyed after the test.
class WithFrame : public ::testing::Test {
protected:
    void ShowFrame() {
        frame->Show();
        TestSupport::RunPendingEvents();
    }
    void TearDown() override {
        frame->Destroy();
        TestSupport::RunPendingEvents();
    }
    wxFrame* frame = nullptr;
};

class ProgressWindow : public WithFrame {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "progress");
        bar = new CTextProgressCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 20));
        label = new wxStaticText(frame, wxID_ANY, "", wxPoint(0, 30));
        ShowFrame();
    }
    CTextProgressCtrl* bar;
    wxStaticText* label;
};

TEST(TextProgressCtrl, WithoutAWindowSetPosReturnsMinusOneAndKeepsThePosition) {
    CTextProgressCtrl unmade;
    EXPECT_EQ(unmade.SetPos(40), -1);
    EXPECT_EQ(unmade.GetPos(), 0);
}

TEST_F(ProgressWindow, SetPosRedrawsOnlyWhenTheBarMovesAPixel) {
    bar->SetRange(0, 1000);
    EXPECT_EQ(bar->SetPos(0), 0);
    const int width = bar->GetClientSize().GetWidth();
    ASSERT_GT(width, 0);
    // The first position that moves the bar by one pixel.
    const int onePixel = (1000 + width - 1) / width;
    for (int pos = 1; pos < onePixel; ++pos) {
        bar->SetPos(pos);
        EXPECT_EQ(bar->GetBarWidth(), 0) << pos;
    }
    EXPECT_EQ(bar->SetPos(onePixel), onePixel - 1);
    EXPECT_EQ(bar->GetBarWidth(), 1);
}

TEST_F(ProgressWindow, ShowsTheTruncatedPercentage) {
    bar->SetPos(37);
    EXPECT_EQ(bar->GetDisplayText(), "37%");
    bar->SetRange(0, 1000);
    bar->SetPos(999);
    EXPECT_EQ(bar->GetDisplayText(), "99%");
    bar->SetPos(1500);
    EXPECT_EQ(bar->GetDisplayText(), "150%");
    bar->SetShowText(false);
    EXPECT_EQ(bar->GetDisplayText(), "");
}

TEST_F(ProgressWindow, AnEmptyRangePaintsWithoutRepaintingEndlessly) {
    int paints = 0;
    bar->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    });
    bar->SetRange(5, 5);
    bar->SetPos(5);
    bar->Refresh();
    TestSupport::RunEventsUntil([&] { return paints > 0; });
    EXPECT_GT(paints, 0);
    // Once painted, the control stays quiet: an endless repaint would paint at the display's
    // rate (dozens in half a second); a busy machine may still deliver a few late exposes.
    TestSupport::RunEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    paints = 0;
    TestSupport::RunEventsUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_LT(paints, 10);
    EXPECT_EQ(bar->GetDisplayText(), "");
}

TEST_F(ProgressWindow, AnimationRunsOnceAndStopsAtZero) {
    bar->SetRange(0, 1000);
    bar->StartAnimation(5, 10);
    bar->StartAnimation(10000, 500);  // ignored: the first period and increment stay
    EXPECT_TRUE(bar->IsAnimating());
    EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return bar->GetPos() >= 30; }));
    EXPECT_EQ(bar->GetPos() % 10, 0);
    bar->StopAnimation();
    EXPECT_FALSE(bar->IsAnimating());
    EXPECT_EQ(bar->GetPos(), 0);
    bar->SetPos(55);
    bar->StopAnimation();  // not animating: the position stays
    EXPECT_EQ(bar->GetPos(), 55);
}

TEST_F(ProgressWindow, ClassicItemDrivesTheBarAndTheLabel) {
    ClassicProgressItem classic(bar, *label);
    ProgressItem& item = classic;
    item.SetRange(0, 10);
    item.SetStep(3);
    item.SetPos(2);
    item.StepIt();
    EXPECT_EQ(classic.GetPos(), 5);
    item.SetLabelText("Encrypting: R&D notes.txt");
    EXPECT_EQ(label->GetLabelText(), "Encrypting: R&D notes.txt");
    item.Show(0);
    EXPECT_FALSE(bar->IsShown());
    EXPECT_FALSE(label->IsShown());
    item.Show(1);
    EXPECT_TRUE(bar->IsShown());
    EXPECT_TRUE(label->IsShown());
}

class StatusBarProgress : public WithFrame {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "status", wxDefaultPosition, wxSize(700, 200));
        status = frame->CreateStatusBar(3);
        int widths[] = {-1, 150, 200};
        status->SetStatusWidths(3, widths);
        gauge = new wxGauge(status, wxID_ANY, 100);
        ShowFrame();
    }
    wxStatusBar* status;
    wxGauge* gauge;
};

TEST_F(StatusBarProgress, StepsByOneWhateverTheStepAndClampsTheGauge) {
    RibbonProgressItem item(gauge, status, 1, 2);
    item.SetRange(10, 20);
    item.SetStep(5);
    item.SetPos(12);
    item.StepIt();
    EXPECT_EQ(item.GetPos(), 13);
    EXPECT_EQ(gauge->GetRange(), 10);
    EXPECT_EQ(gauge->GetValue(), 3);
    item.SetPos(99);  // beyond the range: the gauge shows full, no assertion
    EXPECT_EQ(gauge->GetValue(), 10);
    item.SetPos(-5);
    EXPECT_EQ(gauge->GetValue(), 0);
    item.SetLabelText("Shredding: a & b.txt");
    EXPECT_EQ(status->GetStatusText(2), "Shredding: a & b.txt");
}

TEST_F(StatusBarProgress, HidingTakesTheBarAndTheLabelOutOfTheLayoutAtOnce) {
    RibbonProgressItem item(gauge, status, 1, 2);
    item.Show(0);
    EXPECT_FALSE(gauge->IsShown());
    EXPECT_EQ(status->GetStatusWidth(1), 0);
    EXPECT_EQ(status->GetStatusWidth(2), 0);
    EXPECT_EQ(status->GetStatusWidth(0), -1);
    item.Show(1);
    EXPECT_TRUE(gauge->IsShown());
    EXPECT_EQ(status->GetStatusWidth(1), 150);
    EXPECT_EQ(status->GetStatusWidth(2), 200);
    wxRect field;
    ASSERT_TRUE(status->GetFieldRect(1, field));
    EXPECT_TRUE(field.Contains(gauge->GetRect())) << gauge->GetRect().x << " " << field.x;
}

// Records what the progress thread asks of its item.
class RecordingItem : public ProgressItem {
public:
    void StepIt() override {}
    void Show(int show) override { shown.push_back(show); }
    void SetPos(int) override {}
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    void SetLabelText(CString) override {}
    std::vector<int> shown;
};

TEST(ProgressThread, StartShowsPostsOnceAndStopWaitsForTheEnd) {
    RecordingItem item;
    CProgressThread thread(&item);
    ASSERT_TRUE(thread.CreateThread());
    EXPECT_EQ(item.shown, std::vector<int>{1});
    EXPECT_FALSE(thread.CreateThread());
    EXPECT_EQ(thread.PostStartMessage(200, 10), 1);
    EXPECT_EQ(thread.PostStartMessage(200, 10), 1);  // posts nothing
    EXPECT_TRUE(thread.StartPosted());
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.HandledMessages(), 1);
    EXPECT_TRUE(thread.Stop());
}

// A count that one thread raises and another waits for. The wait is bounded only so that a
// fault ends the test as a failure instead of hanging it.
class Counter {
public:
    void Bump() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    int Now() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    // True once the count has reached at least n.
    bool AwaitAtLeast(int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_count >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

TEST(ProgressThread, TheWaitRunsOnTheWorkerWhileTheGuiStaysAlive) {
    RecordingItem item;
    CProgressThread thread(&item);
    ASSERT_TRUE(thread.CreateThread());
    thread.PostStartMessage(200, 10);
    // Each tick is an event the GUI thread handles; the wait on the worker ends only once the
    // GUI thread has handled several of them after the wait began.
    Counter ticks;
    struct Ticker : wxTimer {
        Counter* ticks;
        void Notify() override { ticks->Bump(); }
    } ticker;
    ticker.ticks = &ticks;
    ticker.Start(10);
    std::thread::id waiter;
    bool guiAlive = false;
    thread.RunWhileShowing([&] {
        waiter = std::this_thread::get_id();
        guiAlive = ticks.AwaitAtLeast(ticks.Now() + 4);
    });
    ticker.Stop();
    EXPECT_NE(waiter, std::this_thread::get_id());
    EXPECT_TRUE(guiAlive) << "the GUI thread handled no events during the wait";
    EXPECT_THROW(thread.RunWhileShowing([] { throw std::runtime_error("editor gone"); }),
                 std::runtime_error);
    EXPECT_TRUE(thread.Stop());
}

TEST(ProgressThread, StopReturnsWithinItsBoundWhileTheWorkerIsBusy) {
    RecordingItem item;
    CProgressThread thread(&item);
    ASSERT_TRUE(thread.CreateThread());
    Counter released;
    bool stoppedWhileBusy = true;
    // While the worker waits, a GUI event asks the thread to stop with a short bound. The
    // worker waits until that Stop has returned: a Stop that waited for the worker instead of
    // its bound would leave the worker's wait to run out, and the test fails.
    wxTheApp->CallAfter([&] {
        stoppedWhileBusy = thread.Stop(std::chrono::milliseconds(50));
        released.Bump();
    });
    bool stopReturnedFirst = false;
    thread.RunWhileShowing([&] { stopReturnedFirst = released.AwaitAtLeast(1); });
    EXPECT_TRUE(stopReturnedFirst) << "Stop did not return while the worker was busy";
    EXPECT_FALSE(stoppedWhileBusy);
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
}

// What a worker does to a progress item reaches it on the GUI thread only, the last values
// kept; calls on the GUI thread go straight through.
TEST(GuiProgressProxy, AWorkerDrivesTheItemOnlyThroughTheGuiThread) {
    struct Target : ProgressItem {
        bool offGui = false;
        int pos = -1, lower = -1, upper = -1, show = -1;
        CString label;
        void Note() { offGui |= !wxIsMainThread(); }
        void StepIt() override { Note(); }
        void Show(int s) override { Note(), show = s; }
        void SetPos(int p) override { Note(), pos = p; }
        void SetRange(int l, int u) override { Note(), lower = l, upper = u; }
        void SetStep(int) override { Note(); }
        void SetLabelText(CString t) override { Note(), label = std::move(t); }
    } target;
    GuiProgressProxy proxy(&target);
    proxy.Show(1);
    EXPECT_EQ(target.show, 1);
    RecordingItem none;
    CProgressThread thread(&none);
    ASSERT_TRUE(thread.CreateThread());
    thread.RunWhileShowing([&] {
        proxy.SetRange(0, 1000);
        for (int i = 0; i <= 1000; ++i) proxy.SetPos(i);
        proxy.SetLabelText("Decrypting: big.txt");
    });
    EXPECT_TRUE(thread.Stop());
    proxy.Apply();
    EXPECT_FALSE(target.offGui);
    EXPECT_EQ(target.pos, 1000);
    EXPECT_EQ(target.lower, 0);
    EXPECT_EQ(target.upper, 1000);
    EXPECT_EQ(target.label, "Decrypting: big.txt");
}

}  // namespace

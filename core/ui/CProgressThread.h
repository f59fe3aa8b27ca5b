#pragma once
// Keeps a progress item showing while the caller waits for something that takes long (an
// editing program to end). GTK has one GUI thread, so the roles are turned round: the GUI
// thread shows the progress and keeps the windows alive, and a worker thread does the
// waiting. The outward use stays: create, start (shows the item), post the start message,
// wait, Stop (returns once the worker has ended, within a bound).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class wxWindow;

namespace Tresora::UI {

class ProgressItem;

class CProgressThread {
public:
    static constexpr unsigned kStartMessage = 0x8000;       // handled, and ignored
    static constexpr unsigned kSecondMessage = 0x8000 + 1;  // handled, and ignored

    // The item is not owned and must outlive the thread object.
    explicit CProgressThread(ProgressItem* item);
    // Stops the worker if Stop was not called.
    ~CProgressThread();
    CProgressThread(const CProgressThread&) = delete;
    CProgressThread& operator=(const CProgressThread&) = delete;

    // Shows the item and starts the worker; false when it runs already or cannot start.
    bool CreateThread();
    // The first call posts the start message to the worker and returns 1 when that worked;
    // later calls post nothing and return 1.
    int PostStartMessage(std::intptr_t wParam, std::intptr_t lParam);
    // Posts a message that the worker handles and ignores (kSecondMessage and the like).
    bool PostThreadMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam);

    // Runs wait on the worker while this (the GUI) thread keeps handling events, so that the
    // progress moves and windows repaint (wait touches no window: its progress goes through a
    // GuiProgressProxy); every window but keepEnabled (and its children) is
    // disabled meanwhile, so that nothing starts a second operation. Returns when wait has
    // returned and passes on what it threw. Without a running GUI it simply waits.
    void RunWhileShowing(const std::function<void()>& wait, wxWindow* keepEnabled = nullptr);

    // Ends the worker: returns true once it has ended, false when it did not end within the
    // bound (it is then left to finish on its own, without touching this object).
    bool Stop(std::chrono::milliseconds bound = std::chrono::seconds(10));

    bool IsRunning() const;
    bool StartPosted() const { return m_startPosted; }
    // How many of the ignored messages the worker has handled.
    int HandledMessages() const;

private:
    struct State;
    ProgressItem* m_item;
    bool m_startPosted = false;
    std::shared_ptr<State> m_state;
};

}  // namespace Tresora::UI

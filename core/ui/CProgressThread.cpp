/*
 * Runs a worker thread fed from a message queue, so that a blocking wait can happen there while
 * the main thread keeps its windows alive. CreateThread starts the worker, the post methods and
 * RunWhileShowing add messages, and Stop queues a quit message and waits for the end. The object
 * and the thread share State through a shared_ptr, with its mutex guarding the queue, the running
 * flag and the counter.
 */
#include "core/ui/CProgressThread.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "core/progress/ProgressItem.h"

namespace Tresora::UI {

// Owned jointly by the object and the detached thread: if Stop runs out of time and the object is
// destroyed, the worker still has valid memory.
struct CProgressThread::State {
    struct Message {
        unsigned id = 0;
        std::function<void()> task;  // set for work handed to the worker
        bool quit = false;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<Message> queue;
    bool running = false;
    int handled = 0;

    void Post(Message m) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(m));
        }
        wake.notify_all();
    }

    void Run() {
        for (;;) {
            Message m;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The predicate catches messages posted before the wait began and ignores spurious
                // wakeups.
                wake.wait(lock, [this] { return !queue.empty(); });
                m = std::move(queue.front());
                queue.pop_front();
            }
            // Messages leave the queue in order, so everything posted before the quit message is
            // still worked off.
            if (m.quit) break;
            if (m.task) {
                // Runs without the mutex, so a long task does not block posting, IsRunning or
                // Stop. Only messages without a task count as handled.
                m.task();
            } else {
                std::lock_guard<std::mutex> lock(mutex);
                ++handled;
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            running = false;
        }
        ended.notify_all();
    }
};

CProgressThread::CProgressThread(ProgressItem* item)
    : m_item(item), m_state(std::make_shared<State>()) {}

CProgressThread::~CProgressThread() { Stop(); }

bool CProgressThread::CreateThread() {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->running) return false;
        // Set before the thread exists, so a second call is refused and messages can be posted as
        // soon as this returns; undone below if the thread cannot be started.
        m_state->running = true;
    }
    try {
        std::thread([state = m_state] { state->Run(); }).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->running = false;
        return false;
    }
    if (m_item) m_item->Show(1);
    return true;
}

int CProgressThread::PostStartMessage(std::intptr_t wParam, std::intptr_t lParam) {
    // The start message is queued at most once per object; later calls just return 1.
    if (m_startPosted) return 1;
    m_startPosted = true;
    return PostThreadMessage(kStartMessage, wParam, lParam) ? 1 : 0;
}

bool CProgressThread::PostThreadMessage(unsigned message, std::intptr_t, std::intptr_t) {
    if (!IsRunning()) return false;
    m_state->Post(State::Message{message, {}, false});
    return true;
}

// Runs wait on the worker while this thread serves window events, and rethrows here what wait
// threw. Without a running worker, without an application, or off the main thread, wait simply
// runs in the calling thread.
void CProgressThread::RunWhileShowing(const std::function<void()>& wait, wxWindow* keepEnabled) {
    struct Outcome {
        std::mutex mutex;
        bool done = false;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto task = [outcome, &wait] {
        std::exception_ptr error;
        try {
            wait();
        } catch (...) {
            // An exception must not leave the task, since it would escape the worker's thread
            // function and end the program.
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->error = error;
        // Error and flag are set under one lock, so whoever sees done also sees the error.
        outcome->done = true;
    };
    auto isDone = [outcome] {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        return outcome->done;
    };

    if (!IsRunning() || !wxTheApp || !wxIsMainThread()) {
        task();
    } else {
        m_state->Post(State::Message{0, task, false});
        // A nested event loop keeps the windows alive; a short timer checks for the end of
        // the wait and leaves the loop.
        wxWindowDisabler disabler(keepEnabled);
        wxGUIEventLoop loop;
        struct Check : wxTimer {
            std::function<void()> notify;
            void Notify() override { notify(); }
        } check;
        check.notify = [&] {
            if (isDone() && loop.IsRunning()) loop.Exit();
        };
        check.Start(50);
        // A wait that has already finished needs no loop. Otherwise the timer looks every 50 ms,
        // so the loop can outlast the wait by about that long.
        if (!isDone()) loop.Run();
        check.Stop();
        // The task refers to wait, which lives in the caller's frame: never return before
        // it has finished.
        while (!isDone()) wxMilliSleep(5);
    }
    if (outcome->error) std::rethrow_exception(outcome->error);
}

bool CProgressThread::Stop(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (!m_state->running) return true;
    // Queued directly, not through Post, which would lock the mutex already held here. wait_for
    // releases it while waiting, so the worker can take the message and clear running. False means
    // the worker was still busy after bound.
    m_state->queue.push_back(State::Message{0, {}, true});
    m_state->wake.notify_all();
    return m_state->ended.wait_for(lock, bound, [this] { return !m_state->running; });
}

bool CProgressThread::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->running;
}

int CProgressThread::HandledMessages() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->handled;
}

}  // namespace Tresora::UI

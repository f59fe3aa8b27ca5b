#pragma once
// The one way a window runs work beside itself: the work (an operation, or the batch engine
// alone) runs on a thread of its own while the window's thread waits for it, letting the
// window work meanwhile (its redraws and Cancel), and is told of a failure the work threw.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace Tresora::UI {

// How often a window shows the work's progress (the file in hand, its bars) while it waits.
inline constexpr std::chrono::milliseconds kBesideTick{40};

// How the window's thread waits for work beside it.
class BesideWait {
public:
    virtual ~BesideWait() = default;
    // Returns once finished() holds (it is checked at least every kBesideTick and after each
    // Wake), having called tick() on this thread about every kBesideTick meanwhile.
    virtual void Wait(const std::function<bool()>& finished, const std::function<void()>& tick) = 0;
    // Any thread: the waiting thread checks at once (the work has ended, or asks something of
    // the window).
    virtual void Wake() = 0;
};

// The wait without a window: the thread sleeps between two ticks.
class QuietWait : public BesideWait {
public:
    void Wait(const std::function<bool()>& finished, const std::function<void()>& tick) override;
    void Wake() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_wakes = 0;
};

// Runs work on a thread of its own while wait lets the window work, tick() running on this
// thread as the wait calls it; returns once the work has ended, and throws again what it threw.
void RunBeside(BesideWait& wait, const std::function<void()>& work, const std::function<void()>& tick = {});

// Work that leaves word of each item it takes in hand: taken(k), on any of its threads.
using TakingWork = std::function<void(const std::function<void(size_t k)>& taken)>;
// What the window shows of such work on its own thread: k, the item taken last since the
// previous call (none: no new one); end, the work has ended (the last call).
using FollowTick = std::function<void(std::optional<size_t> k, bool end)>;

// Runs work beside the window (RunBeside), which follows it at its own pace: the work's
// threads only leave word of the item taken last, and tick shows it at each tick of the wait
// (with ticking) and once more after the end.
void RunFollowing(BesideWait& wait, const TakingWork& work, const FollowTick& tick, bool ticking = true);

}  // namespace Tresora::UI

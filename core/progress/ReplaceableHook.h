#pragma once
// A process-wide function that a program may replace at any time from any thread (the message
// pump, the shredder's error sink). A call runs outside the lock, so the function may itself
// replace the hook or end up calling it again.
#include <functional>
#include <memory>
#include <mutex>

namespace Tresora::Detail {

template <class Signature>
class ReplaceableHook {
public:
    using Function = std::function<Signature>;

    // Installs f (an empty function removes the hook); returns the previous one.
    Function Set(Function f) {
        auto next = f ? std::make_shared<const Function>(std::move(f)) : nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<const Function> previous = std::move(m_function);
        m_function = std::move(next);
        return previous ? *previous : Function();
    }

    // The function in force, or null.
    std::shared_ptr<const Function> Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_function;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Function> m_function;
};

}  // namespace Tresora::Detail

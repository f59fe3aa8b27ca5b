#pragma once
// The time of day as the library view records it (when a file was opened for editing) and
// the clock that times the shredding.
#include <chrono>

namespace Tresora::UI {

class LibraryClock {
public:
    virtual ~LibraryClock() = default;
    virtual std::chrono::system_clock::time_point Now() const {
        return std::chrono::system_clock::now();
    }
    virtual std::chrono::steady_clock::time_point Monotonic() const {
        return std::chrono::steady_clock::now();
    }
};

}  // namespace Tresora::UI

#pragma once
// Runs a cleanup when the scope ends, however it ends (return, exception):
//     const ScopeGuard busy([this] { m_busy = false; });
// The cleanup must not throw: it runs from a destructor. What is closed or freed has an owning
// handle instead (UniqueFd.h, GLibHandles.h).
#include <utility>

namespace Tresora::Platform {

template <class Cleanup>
class ScopeGuard {
public:
    explicit ScopeGuard(Cleanup cleanup) : m_cleanup(std::move(cleanup)) {}
    ~ScopeGuard() { m_cleanup(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Cleanup m_cleanup;
};

}  // namespace Tresora::Platform

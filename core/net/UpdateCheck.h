#pragma once
// Asks the vendor's server for its version text and tells whether a newer build than the
// running one exists.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/CString.h"

namespace Tresora::Utils {

class CUpdateCheck {
public:
    CUpdateCheck() = default;
    virtual ~CUpdateCheck() = default;

    // True when the version text at address begins with a build number greater than the
    // running program's. False otherwise and on every failure (no network, an error status,
    // an empty or unreadable answer, time-out). An empty address sends nothing.
    bool Check(const CString& address);

    // Limits of one check: for connecting, and for the whole exchange.
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    // A flag that ends a check under way as soon as it is set (it counts as no newer
    // version). The flag must outlive the check; nullptr: none.
    void SetAbortFlag(const std::atomic<bool>* abort) { m_abort = abort; }

    // The decimal build number at the start of a version text (leading white space and a '+'
    // allowed, anything after the digits ignored). False for a text without digits, a negative
    // number or one that does not fit 32 bits: such a text never announces an update.
    static bool ParseBuildNumber(std::string_view text, uint32_t& number);

    // How much of the answer is looked at.
    static constexpr size_t MaxAnswer = 511;

private:
    // The running program's file version: most and least significant 32 bits.
    int GetFileVersion(uint32_t& ms, uint32_t& ls);

    std::chrono::milliseconds m_connectTimeout{10000};
    std::chrono::milliseconds m_totalTimeout{30000};
    const std::atomic<bool>* m_abort = nullptr;
};

// For a transfer that must end when a flag is set: the libcurl progress callback to pass with
// the flag as its data (CURLOPT_XFERINFOFUNCTION, CURLOPT_XFERINFODATA).
int AbortWhenFlagSet(void* flag, long long, long long, long long, long long);

}  // namespace Tresora::Utils

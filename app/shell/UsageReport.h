#pragma once
// The usage report: one GET of the address in the setting "UsageReportUrl" with the query
// "code=" and the start count from the setting "UsageCount". The count only counts starts; it
// identifies nobody. While the address is empty (the default) nothing is sent and the count
// stays.
#include <atomic>

#include "platform/CString.h"

namespace Tresora::Shell {

class UsageReport {
public:
    // Sends the report once (no retry; the answer is not read; failures are silent) and adds
    // one to the count when a request was made. The transfer ends early when abort is set.
    static void Send(const std::atomic<bool>* abort = nullptr);

    // address + "?code=" + count ("&code=" when the address has a query already).
    static CString RequestAddress(const CString& address, unsigned long count);
};

}  // namespace Tresora::Shell

#pragma once
#include <cstdint>

#include "platform/CString.h"

// The outcome of a file operation: 0 success, negative failures, a few positive warnings.
using ResultCode = int32_t;

namespace Tresora::Utils {

class CTresoraResult {
public:
    // The user's text for a code; an empty text for a code without one.
    static CString getStringResult(int32_t code);
};

}  // namespace Tresora::Utils

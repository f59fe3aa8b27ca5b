#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/CString.h"

namespace Tresora::Platform {

// Fills buf from the kernel's random source (getrandom); aborts the process if the kernel
// cannot supply randomness, since every caller would otherwise go on with predictable data.
void RandomBytes(void* buf, size_t n);
uint32_t RandomUint32();
// A uniformly chosen value in [0, bound); bound > 0.
uint32_t RandomBelow(uint32_t bound);
// count random hexadecimal characters (upper case when upper is set).
CString RandomHex(size_t count, bool upper = false);

}  // namespace Tresora::Platform

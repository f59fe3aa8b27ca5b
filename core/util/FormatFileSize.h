#pragma once
// A file size as the suite shows it: "%3.2f KB" up to 1048575 bytes, "%1.2f GB" above
// 1073741823, "%3.2f MB" between, all 1024-based, with a '.' whatever the locale.
#include <cstdint>

#include "platform/CString.h"

CString FormatFileSize(uint64_t size);

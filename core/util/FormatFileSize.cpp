#include "core/util/FormatFileSize.h"

#include <charconv>

namespace {

// value with two decimals; to_chars does not look at the locale.
CString Fixed2(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return CString(buf, r.ptr);
}

}  // namespace

CString FormatFileSize(uint64_t size) {
    const double v = double(size);
    if (size <= 0xFFFFFull) return Fixed2(v / 1024.0) + " KB";
    if (size > 0x3FFFFFFFull) return Fixed2(v / 1073741824.0) + " GB";
    return Fixed2(v / 1048576.0) + " MB";
}

/*
 * Measures the text with one vsnprintf pass over copied arguments, then prints it into a string of
 * that size; a failed measurement gives an empty text.
 */
#include "core/util/FormatText.h"

#include <cstdarg>
#include <cstdio>

CString FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    CString out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

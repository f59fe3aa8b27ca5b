/*
 * Builds a file URI by copying plain bytes and writing each other byte as '%' and two hex digits.
 */
#include "core/util/FileUri.h"

CString FileUri(const CString& path) {
    static const char hex[] = "0123456789ABCDEF";
    CString uri = "file://";
    // Unsigned, so that a UTF-8 byte such as 0xC3 indexes the table with 12 and 3.
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

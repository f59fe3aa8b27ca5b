#include "core/util/PlainFileName.h"

// A plain loop over the bytes: a regular expression engine that recurses once per character
// runs out of stack on a long pasted name.
bool IsPlainFileName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ' ';
        if (!plain) return false;
    }
    return true;
}

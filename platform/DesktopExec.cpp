/*
 * Builds Exec values by escaping twice, first for the quoted argument and then for the key file.
 */
#include "platform/DesktopExec.h"

namespace Tresora::Platform {

bool QuoteDesktopExecArgument(const CString& argument, CString& out) {
    CString quoted = "\"";
    // A '$' becomes "\$" here and "\\$" in the second pass; a single backslash ends up as four.
    // out stays untouched when a control character is refused.
    for (unsigned char c : argument) {
        if (c < 0x20 || c == 0x7f) return false;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += char(c);
    }
    quoted += '"';
    out.clear();
    for (char c : quoted) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return true;
}

bool DesktopExecProgram(const CString& path, CString& out) {
    CString quotedPath;
    if (!QuoteDesktopExecArgument(path, quotedPath)) return false;
    if (path.find('%') == CString::npos) {
        out = quotedPath;
        return true;
    }
    CString script;
    QuoteDesktopExecArgument("exec \"$0\" \"$@\"", script);
    // sh -c gives the first word after the script to $0 and the rest to $@, so exec runs the path
    // with the entry's arguments unchanged.
    out = "sh -c " + script + " " + quotedPath;
    return true;
}

}  // namespace Tresora::Platform

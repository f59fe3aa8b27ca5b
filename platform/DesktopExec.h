#pragma once
// The Exec key of a desktop entry (an application or a file manager's action): how a program's
// path and its arguments are written so that every reader of the key starts the same program.
#include "platform/CString.h"

namespace Tresora::Platform {

// One argument in double quotes, with '"', '`', '$' and '\' escaped inside them, '%' written
// "%%", and then the key file's own escaping (each backslash doubled). False for a control
// character, which no Exec key can carry.
bool QuoteDesktopExecArgument(const CString& argument, CString& out);

// The program part of an Exec key. GLib looks the program up before it turns "%%" back into
// '%', so a path holding '%' is started through sh, which takes the path as an argument.
bool DesktopExecProgram(const CString& path, CString& out);

}  // namespace Tresora::Platform

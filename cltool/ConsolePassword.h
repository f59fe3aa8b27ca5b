#pragma once
// Asking for a password on the terminal, with echo off, or reading it from a pipe.
#include "platform/CString.h"
#include "platform/Secret.h"

namespace Tresora::Console {

// Shows prompt on standard error and reads one line from standard input (a terminal) without
// echoing it. False when nothing could be read (end of input, no terminal).
bool ReadPassword(const char* prompt, Tresora::Platform::Secret& password);

// Reads one line from standard input when it is not a terminal (a pipe or a file: a script),
// without a question. False when nothing could be read.
bool ReadPasswordLine(Tresora::Platform::Secret& password);

}  // namespace Tresora::Console

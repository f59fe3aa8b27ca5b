#pragma once
// Asking for a password on the terminal, with echo off.
#include "platform/CString.h"

namespace Tresora::Console {

// Shows prompt on standard error and reads one line from standard input (a terminal) without
// echoing it. False when nothing could be read (end of input, no terminal).
bool ReadPassword(const char* prompt, CString& password);

}  // namespace Tresora::Console

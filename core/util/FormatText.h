#pragma once
// Text made from a printf format and its arguments, of whatever length they come to.
#include "platform/CString.h"

CString FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

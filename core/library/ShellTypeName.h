#pragma once
#include "platform/CString.h"

// The desktop's name for the kind of a file ("PDF document"), in the user's language, from the
// file's name alone (GIO over the shared MIME database); empty when the kind is not known.
CString GetShellTypeName(const CString& path);

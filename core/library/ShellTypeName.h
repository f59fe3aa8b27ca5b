#pragma once
#include "platform/CString.h"

// The desktop's name for the kind of a file ("PDF document"), from the shared MIME database;
// empty when the database has none.
CString GetShellTypeName(const CString& path);

#pragma once
#include <vector>

#include "platform/CString.h"

// The desktop's name for the kind of a file ("PDF document"), in the user's language, from the
// file's name alone (GIO over the shared MIME database); empty when the kind is not known.
CString GetShellTypeName(const CString& path);

// The names of the icon the desktop shows for a file of this name, the most specific first
// (for example "application-pdf", then the generic "x-office-document"); empty when GIO has none.
std::vector<CString> GetShellTypeIconNames(const CString& path);

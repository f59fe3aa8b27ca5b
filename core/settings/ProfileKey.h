#pragma once
// The main program's profile "Tresora2Software" in the settings store: the window's state,
// the recent-file list, and one section per resizable dialog.
#include "platform/CString.h"

inline const CString ProfileKey = "Software\\Tresora2Software";

// The settings key of a section of the profile (the profile's own key for an empty section).
inline CString ProfileSectionKey(const CString& section) {
    return ProfileKey + (section.empty() ? CString() : "\\" + section);
}

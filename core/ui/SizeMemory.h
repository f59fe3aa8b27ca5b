#pragma once
// The size a user gave a resizable window, kept in the settings store as the values "CX" and
// "CY" under a key of the caller's, so that the window opens at that size again.
#include "platform/CString.h"

class wxTopLevelWindow;

// Resizes window to the kept size when both values are there (non-zero), never below its
// minimum size; nothing otherwise.
void RestoreWindowSize(wxTopLevelWindow& window, const CString& key);
// Keeps window's present outer size; false when the store could not be written.
bool SaveWindowSize(const wxTopLevelWindow& window, const CString& key);

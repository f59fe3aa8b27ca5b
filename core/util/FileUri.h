#pragma once
// The "file://" URI of an absolute path, as the desktop's services take it.
#include "platform/CString.h"

// path as a "file://" URI: every byte but the unreserved characters and '/' percent-encoded
// (so a ',' too, which splits a list argument of dbus-send).
CString FileUri(const CString& path);

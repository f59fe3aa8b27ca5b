#pragma once
// Temporaries that a killed run leaves behind (the fresh file of an atomic write, a folder of
// copies being packed) are told from those in use by an flock: the writer holds one on the
// temporary from the moment it exists until it is gone, and a sweep removes only what it can
// lock. Only the user's own regular files or folders (never a link) whose names match are
// touched.
#include <functional>

#include "platform/CString.h"

namespace Tresora::Platform {

// Takes the in-use lock of a temporary this process has just made, open as fd (a file, or a
// folder opened read-only): an flock that lasts while fd, or a duplicate of it, stays open.
// Waits for a sweep that is looking at it. False when a sweep removed the temporary meanwhile
// (its name is gone): the caller makes another.
bool HoldTemporary(int fd);

enum class TemporaryKind { File, Folder };
// Removes the entries of folder of that kind whose names match and that no one holds (a folder
// with everything in it). Returns how many could not be removed; one in use is not counted.
size_t SweepStaleTemporaries(const CString& folder, TemporaryKind kind,
                             const std::function<bool(const CString& name)>& matches);

// True when text is exactly count hexadecimal digits.
bool IsHexName(const CString& text, size_t count);

}  // namespace Tresora::Platform

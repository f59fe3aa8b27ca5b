#pragma once
// The file-manager integration's password cache block, shared by the user's processes: the
// file "Tresora2SharedProcess1" (2052 bytes, 0600) in the private runtime folder, which lives
// in $XDG_RUNTIME_DIR (a tmpfs of the session, emptied at logout and restart). Every access
// takes a lock on it and maps it for that access only.
#include <cstddef>
#include <functional>

#include "platform/CString.h"

namespace Tresora::Platform {

inline constexpr size_t kSharedBlockSize = 2052;
inline constexpr const char* kSharedBlockName = "Tresora2SharedProcess1";

// The block's path; empty when the private runtime folder is not inside $XDG_RUNTIME_DIR
// (then a cache would outlive the session, so there is none).
CString SharedBlockPath();

// Opens path (creating it 0600), locks it (exclusive for writers, shared for readers), grows
// an empty file to kSharedBlockSize zero bytes, requires a regular file of this user with no
// group or other rights and exactly kSharedBlockSize bytes, maps it and runs use on the
// mapping under the lock. False, without calling use, when any step is refused.
bool WithSharedBlock(const CString& path, bool exclusive,
                     const std::function<void(unsigned char* block)>& use);

}  // namespace Tresora::Platform

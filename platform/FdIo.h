#pragma once
// Whole reads and writes on a file descriptor, going on after interruptions and short counts.
#include <cstddef>
#include <cstdint>

namespace Tresora::Platform {

// Reads exactly n bytes at pos; false on a read error or a file that ends first.
bool ReadFullyAt(int fd, uint64_t pos, void* buffer, size_t n);
// Writes all n bytes at the descriptor's position; false on a write error.
bool WriteFully(int fd, const void* data, size_t n);

}  // namespace Tresora::Platform

#pragma once
// File helpers shared by the library file, the folder-tree file and the backups.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "platform/UniqueFd.h"

// Reads the whole file at path into out. 0, or errno (EFBIG when it is longer than maxBytes,
// EISDIR for a folder, EINVAL for anything else that is not a regular file: FIFOs, sockets and
// devices are refused without waiting on them).
int ReadWholeFile(const CString& path, size_t maxBytes, CString& out);

// A file read a piece at a time, for a reader that parses what is in hand and asks for more
// when a unit (a record) runs past its end: a large file is never held whole.
class FilePieces {
public:
    // 0, or errno as ReadWholeFile gives it (EFBIG when the file is longer than maxBytes).
    int Open(const CString& path, size_t maxBytes);
    // The file's size when it was opened.
    uint64_t OpenedSize() const { return m_openedSize; }

    // The bytes in hand not yet taken.
    const uint8_t* Data() const { return m_buffer.data() + m_taken; }
    size_t Size() const { return m_filled - m_taken; }
    // The first n bytes in hand are used up.
    void Take(size_t n) { m_taken += n; }
    // Reads more of the file after the bytes in hand, making room as needed. False at the
    // file's end, or on an error (Error(): errno, EFBIG once it passes maxBytes).
    bool More();
    // Nothing in hand and nothing more in the file (reads to know).
    bool AtEnd() { return Size() == 0 && !More(); }
    int Error() const { return m_error; }

private:
    Tresora::Platform::UniqueFd m_fd;
    size_t m_maxBytes = 0;
    uint64_t m_openedSize = 0;
    uint64_t m_read = 0;
    std::vector<uint8_t> m_buffer;
    size_t m_taken = 0;
    size_t m_filled = 0;
    bool m_ended = false;
    int m_error = 0;
};

// Moves a file that could not be read whole out of the way, never over another file:
// "<path>.damaged-<YYYYmmdd-HHMMSS>" (with "-2", "-3", ... when taken). 0 and the new path,
// or errno.
int SetAsideDamagedFile(const CString& path, CString& newPath);

// "%Y-%m-%d-%H-%M-%S"-like stamps of the local time, independent of the locale.
CString FormatLocalTime(const char* format);

#pragma once
// The suite's file class: an owned file descriptor that throws CFileException on failure.
// Share modes are OFD record locks, honoured by every program of the suite.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/UniqueFd.h"

class CFileException : public std::exception {
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        accessDenied,
        sharingViolation,
        diskFull,
        badSeek,
        endOfFile,
        pathTooLong,
        other
    };

    CFileException(Cause cause, int osError, CString fileName);

    Cause m_cause;
    int m_lOsError;  // errno, 0 when the cause is not from the system
    CString m_strFileName;

    const char* what() const noexcept override { return m_what.c_str(); }

    // Maps an errno value to its cause.
    static Cause CauseFromErrno(int err);

private:
    CString m_what;
};

class CFile {
public:
    // Open flags; combine one access mode with any of the others.
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0000,
        shareDenyWrite = 0x0010,  // read lock: others may read, none may write
        shareExclusive = 0x0020,  // write lock: nobody else may lock
        modeCreate = 0x1000,      // create, or truncate an existing file
        modeNoTruncate = 0x2000,  // with modeCreate: keep an existing file's contents
        createExclusive = 0x4000, // with modeCreate: fail when the name exists
        noFollow = 0x8000,        // never open through a symbolic link
        dataSync = 0x10000,       // every write reaches the disk before it returns
    };
    enum SeekPosition { begin = SEEK_SET, current = SEEK_CUR, end = SEEK_END };

    CFile() = default;
    CFile(const CString& path, unsigned flags, unsigned mode = 0600);
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& o) noexcept;
    CFile& operator=(CFile&& o) noexcept;

    // Opens; on failure returns false and fills *error when given. Never throws.
    bool Open(const CString& path, unsigned flags, CFileException* error = nullptr,
              unsigned mode = 0600);
    // Takes ownership of an already open descriptor.
    void Attach(int fd, const CString& path);
    int Detach();

    // Reads up to count bytes; returns how many were read (0 at the end).
    size_t Read(void* buf, size_t count);
    // Reads exactly count bytes or throws endOfFile.
    void ReadExact(void* buf, size_t count);
    void Write(const void* buf, size_t count);
    int64_t Seek(int64_t offset, SeekPosition from);
    int64_t SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    int64_t GetPosition() const;
    int64_t GetLength() const;
    void SetLength(int64_t length);
    // Data and metadata to the disk (fsync).
    void Flush();
    // For a large output written front to back: from now on Write passes data to the system
    // in pieces of kStreamPiece (a large write makes the page cache look for large blocks of
    // free memory, which can cost more than the copy), and each Write of kWriteBehindBytes
    // or more is handed to the disk as soon as it is written (sync_file_range), so the disk
    // works while the caller prepares the next one and a later fsync has little left to wait
    // for. Reset by every Open, Attach and Close.
    void SetWriteBehind(bool on) { m_writeBehind = on; }
    static constexpr size_t kWriteBehindBytes = 1048576;
    static constexpr size_t kStreamPiece = 262144;
    void Close();
    // Closes without throwing; for cleanup paths.
    void Abort() noexcept;

    bool IsOpen() const { return bool(m_fd); }
    int GetHandle() const { return m_fd.Get(); }
    const CString& GetFilePath() const { return m_path; }

    [[noreturn]] void ThrowErrno(int err) const;

private:
    bool ApplyShareLock(unsigned flags, int& err);

    Tresora::Platform::UniqueFd m_fd;
    CString m_path;
    bool m_writeBehind = false;
};

namespace Tresora::Platform {

// Takes an OFD lock on the whole of an open descriptor: shared (read) or exclusive
// (write), without waiting. False when another open file description holds a conflicting lock.
bool TryLockWhole(int fd, bool exclusive);

// Opens the lock file at path (made when missing, 0600, never through a link) and takes an
// exclusive flock on it, waiting while another holds it. The lock goes with the descriptor;
// nothing is held, with errno telling why, when the file cannot be opened or locked.
UniqueFd HoldLockFile(const CString& path);

// Hands count bytes just written at offset through fd to the disk without waiting for them
// (sync_file_range), so that the disk works while the caller writes on and a later sync has
// little left to wait for. Only a head start: whatever fails here, that sync reports.
void StartWriteBack(int fd, int64_t offset, size_t count) noexcept;

// fsync of the folder that holds path, so a rename or link in it is durable.
bool SyncParentFolder(const CString& path);
bool SyncFolder(const CString& folder);

// Closes every descriptor, several at once on helper threads. The last close of a deleted
// file frees its blocks, and where the file system discards freed blocks at once each such
// close waits for the disk: many of them in parallel take little longer than one. Descriptors
// are closed on the calling thread when threads cannot be started. The list is emptied.
void CloseConcurrently(std::vector<int>& fds) noexcept;

}  // namespace Tresora::Platform

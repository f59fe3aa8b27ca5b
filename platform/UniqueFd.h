#pragma once
// Owning handles for what the system hands out to be closed: a file descriptor and an open
// folder listing. Each closes what it holds when it goes, however the scope ends; they move,
// never copy. (The file class is for reading and writing a named file; these hold the
// descriptors that are only locked, watched, listed or passed on.)
#include <dirent.h>

#include <memory>

namespace Tresora::Platform {

class UniqueFd {
public:
    UniqueFd() noexcept = default;
    // Takes fd over; a negative number (a failed open) holds nothing.
    explicit UniqueFd(int fd) noexcept : m_fd(fd < 0 ? -1 : fd) {}
    ~UniqueFd() { Reset(); }

    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }
    // Gives the descriptor up to the caller, who closes it from now on.
    int Release() noexcept {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the descriptor held and takes fd over (nothing when fd is negative).
    void Reset(int fd = -1) noexcept;
    // Closes now and tells whether the system took the close without an error (errno tells
    // which): where a write's last error can come out only at the close. Holds nothing after,
    // whatever the answer.
    bool Close() noexcept;

private:
    int m_fd = -1;
};

// Closes a listing, keeping errno for a caller that reports a failure before it.
struct DirClose {
    void operator()(DIR* dir) const noexcept;
};
// An open folder listing (opendir, fdopendir); closing it also closes its descriptor.
using UniqueDir = std::unique_ptr<DIR, DirClose>;

// Lists the folder that fd is open on, taking the descriptor over: the listing closes it, or
// it is closed here when the listing cannot be made (null then, errno tells why). Given the
// result of a failed open, null with that open's errno, so that an open and its listing can
// be written as one call.
UniqueDir OpenDirOf(UniqueFd fd) noexcept;

}  // namespace Tresora::Platform

#pragma once
// A folder below a named root, reached one component at a time without following a symbolic
// link, and held open. Paths made with Entry() name entries of that very folder through the
// open descriptor (/proc/self/fd), so a component renamed or swapped for a link after the
// folder was scanned can never lead the work elsewhere.
#include "platform/CString.h"
#include "platform/UniqueFd.h"

namespace Tresora::Security {

class VerifiedFolder {
public:
    VerifiedFolder() = default;
    VerifiedFolder(const VerifiedFolder&) = delete;
    VerifiedFolder& operator=(const VerifiedFolder&) = delete;

    // Opens root as named (the user chose it, links and all), then each '/'-separated
    // component of relative as a real folder. False with errno set (ELOOP or ENOTDIR for a
    // component that is no longer a folder). Closes what was open before.
    bool Open(const CString& root, const CString& relative);
    void Close();

    bool IsOpen() const { return bool(m_fd); }
    int Fd() const { return m_fd.Get(); }
    // A path that reaches name inside the open folder, whatever happens to the folder's own
    // path meanwhile; its folder part ends in "/." so that calls that do not follow a final
    // link still reach the folder.
    CString Entry(const CString& name) const;
    // The folder part of every Entry(), with its trailing '/'.
    CString Prefix() const;

    // True when the system can reach an open folder through /proc/self/fd.
    static bool Usable();

private:
    Platform::UniqueFd m_fd;
};

}  // namespace Tresora::Security

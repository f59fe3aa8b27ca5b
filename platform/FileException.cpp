// The file exception on its own: code that only reports file errors links nothing else of the
// file class.
#include <errno.h>
#include <string.h>

#include "platform/File.h"

CFileException::CFileException(Cause cause, int osError, CString fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {
    m_what = "file error";
    // An osError of 0 skips the system text. ENOENT with the name a.txt gives "file error: No such
    // file or directory (a.txt)".
    if (osError) {
        m_what += ": ";
        m_what += strerror(osError);
    }
    // The parameter was moved from above, so the name is read from the member.
    if (!m_strFileName.empty()) m_what += " (" + m_strFileName + ")";
}

CFileException::Cause CFileException::CauseFromErrno(int err) {
    switch (err) {
        case 0: return none;
        case ENOENT: return fileNotFound;
        case ENOTDIR:
        case EINVAL:
        // open with O_NOFOLLOW reports ELOOP for a symbolic link, so a refused link counts as a
        // bad path.
        case ELOOP: return badPath;
        case EACCES:
        case EPERM:
        case EROFS: return accessDenied;
        // A lock request that does not wait can report EAGAIN while another holder has the lock.
        case EAGAIN:
        case EBUSY:
        case ETXTBSY: return sharingViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return diskFull;
        case ESPIPE: return badSeek;
        case ENAMETOOLONG: return pathTooLong;
        default: return other;
    }
}

#include "platform/AtomicFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Random.h"

namespace Tresora::Platform {

namespace {
CString FolderOf(const CString& path) {
    std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : CString(".");
}
}  // namespace

CFile CreateUniqueFile(const CString& folder, const CString& prefix, size_t hexChars,
                       const CString& suffix, CString& pathOut, unsigned permissions) {
    CString base = folder.empty() ? CString(".") : folder;
    if (base.back() != '/') base += '/';
    for (int attempt = 0; attempt < 100; ++attempt) {
        CString candidate = base + prefix + RandomHex(hexChars) + suffix;
        CFile f;
        CFileException e(CFileException::none, 0, candidate);
        if (f.Open(candidate,
                   CFile::modeReadWrite | CFile::modeCreate | CFile::createExclusive |
                       CFile::noFollow,
                   &e, permissions)) {
            // The requested mode holds whatever the umask says.
            ::fchmod(f.GetHandle(), permissions);
            pathOut = candidate;
            return f;
        }
        if (e.m_lOsError != EEXIST) throw e;
    }
    throw CFileException(CFileException::other, EEXIST, base + prefix);
}

AtomicFileWriter::AtomicFileWriter(CString finalPath, unsigned permissions)
    : m_finalPath(std::move(finalPath)) {
    std::filesystem::path p(m_finalPath);
    CString name = p.filename().string();
    if (name.size() > 40) name.resize(40);
    m_file = CreateUniqueFile(FolderOf(m_finalPath), "." + name + ".", 12, ".tmp", m_tempPath,
                              permissions);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard() noexcept {
    if (m_done) return;
    m_done = true;
    m_file.Abort();
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
}

void AtomicFileWriter::Commit(Mode mode) {
    if (m_done) throw CFileException(CFileException::genericException, 0, m_finalPath);
    try {
        m_file.Flush();
        m_file.Close();
        if (mode == Mode::Replace) {
            if (::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0)
                throw CFileException(CFileException::CauseFromErrno(errno), errno, m_finalPath);
        } else {
            if (::link(m_tempPath.c_str(), m_finalPath.c_str()) != 0)
                throw CFileException(CFileException::CauseFromErrno(errno), errno, m_finalPath);
            ::unlink(m_tempPath.c_str());
        }
    } catch (...) {
        Discard();
        throw;
    }
    m_done = true;
    if (!SyncFolder(FolderOf(m_finalPath)))
        throw CFileException(CFileException::CauseFromErrno(errno), errno, m_finalPath);
}

void WriteFileAtomically(const CString& path, const void* data, size_t size,
                         unsigned permissions) {
    AtomicFileWriter w(path, permissions);
    w.File().Write(data, size);
    w.Commit();
}

}  // namespace Tresora::Platform

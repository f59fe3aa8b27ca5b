/*
 * Writes a file under a temporary name in the target's own folder and gives it the final name once
 * its data is on disk. The constructor clears leftovers, creates the temporary and locks it; the
 * caller writes through File() and calls Commit, which flushes, closes, moves the file into place
 * and syncs the folder. m_done marks the writer as finished: it turns Discard into a no-op and a
 * second Commit into an exception.
 */
#include "platform/AtomicFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PathParts.h"
#include "platform/Random.h"
#include "platform/StaleTemporaries.h"

namespace Tresora::Platform {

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
        // Only a name already in use is worth another random try; other errors go straight to the
        // caller. pathOut is set on success only.
        if (e.m_lOsError != EEXIST) throw e;
    }
    throw CFileException(CFileException::other, EEXIST, base + prefix);
}

namespace {
constexpr size_t kTempHexChars = 12;
}  // namespace

AtomicFileWriter::AtomicFileWriter(CString finalPath, unsigned permissions)
    : m_finalPath(std::move(finalPath)) {
    CString name = FileNameOf(m_finalPath);
    // Keeps the temporary's name to at most 42 + 12 + 4 = 58 bytes. Targets that agree in their
    // first 40 bytes share a prefix, so the sweep can meet another target's temporaries and
    // depends on the lock to spare those in use.
    if (name.size() > 40) name.resize(40);
    const CString prefix = "." + name + ".", suffix = ".tmp";
    const CString folder = FolderOf(m_finalPath);
    // What a killed writer of this file left: ".<name>.<hex>.tmp" that nobody holds.
    SweepStaleTemporaries(folder, TemporaryKind::File, [&](const CString& entry) {
        return entry.size() == prefix.size() + kTempHexChars + suffix.size() &&
               entry.starts_with(prefix) && entry.ends_with(suffix) &&
               IsHexName(entry.substr(prefix.size(), kTempHexChars), kTempHexChars);
    });
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_file = CreateUniqueFile(folder, prefix, kTempHexChars, suffix, m_tempPath, permissions);
        // Held by a descriptor of its own, so the lock outlives the file's Close in Commit.
        m_lockFd.Reset(::dup(m_file.GetHandle()));
        if (!m_lockFd) {
            const int err = errno;
            // The destructor does not run when a constructor throws, so the temporary is removed
            // here. errno was saved first because the clean-up may change it.
            Discard();
            throw CFileException(CFileException::CauseFromErrno(err), err, m_tempPath);
        }
        if (HoldTemporary(m_lockFd.Get())) return;
        // A sweep of another writer took it for a stale one: make another.
        m_file.Abort();
        m_lockFd.Reset();
    }
    m_done = true;
    throw CFileException(CFileException::other, EEXIST, m_tempPath);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard() noexcept {
    if (m_done) return;
    m_done = true;
    m_file.Abort();
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
    m_lockFd.Reset();
}

void AtomicFileWriter::Commit(Mode mode) {
    if (m_done) throw CFileException(CFileException::genericException, 0, m_finalPath);
    try {
        // The data must reach the disk before the name changes, or a crash could leave the final
        // name on an incomplete file.
        m_file.Flush();
        m_file.Close();
        if (mode == Mode::Replace) {
            if (::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0)
                throw CFileException(CFileException::CauseFromErrno(errno), errno, m_finalPath);
        } else {
            // link fails with EEXIST when the final name exists, where rename would replace it.
            // Afterwards both names lead to the same file until the temporary one is unlinked.
            if (::link(m_tempPath.c_str(), m_finalPath.c_str()) != 0)
                throw CFileException(CFileException::CauseFromErrno(errno), errno, m_finalPath);
            ::unlink(m_tempPath.c_str());
        }
    } catch (...) {
        Discard();
        throw;
    }
    // The data has its final name from here on, so a failed folder sync below is reported but
    // undoes nothing.
    m_done = true;
    m_lockFd.Reset();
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

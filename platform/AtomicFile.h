#pragma once
// Writing a file that replaces another, or whose success lets the caller remove another:
// the data goes to a fresh name in the same folder, reaches the disk, and only then takes
// the final name. Until Commit succeeds the final name is untouched, and a writer that is
// dropped without Commit leaves nothing behind.
#include "platform/CString.h"
#include "platform/File.h"

namespace Tresora::Platform {

class AtomicFileWriter {
public:
    enum class Mode { Replace, NoReplace };

    // Creates the temporary file beside finalPath (exclusively, never through a link), after
    // removing the temporaries of finalPath that killed writers left (".<name>.<hex>.tmp"
    // that no writer holds). Throws CFileException when the folder does not take it.
    explicit AtomicFileWriter(CString finalPath, unsigned permissions = 0600);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    CFile& File() { return m_file; }
    const CString& TempPath() const { return m_tempPath; }
    const CString& FinalPath() const { return m_finalPath; }

    // fsync, move into place, fsync the folder. With NoReplace an existing final name is
    // kept and Commit throws (m_lOsError EEXIST).
    // Throws CFileException; on failure the temporary file is removed.
    void Commit(Mode mode = Mode::Replace);
    // Removes the temporary file; safe to call more than once.
    void Discard() noexcept;

private:
    CString m_finalPath;
    CString m_tempPath;
    CFile m_file;
    UniqueFd m_lockFd;  // holds the temporary's in-use lock (StaleTemporaries) until it is gone
    bool m_done = false;
};

// Creates a new file under a random name in folder, exclusively and without following links:
// prefix + count random hex characters + suffix. Returns the open file and its path.
CFile CreateUniqueFile(const CString& folder, const CString& prefix, size_t hexChars,
                       const CString& suffix, CString& pathOut, unsigned permissions = 0600);

// Writes the whole of data to path through an AtomicFileWriter.
void WriteFileAtomically(const CString& path, const void* data, size_t size,
                         unsigned permissions = 0600);

}  // namespace Tresora::Platform

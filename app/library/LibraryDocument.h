#pragma once
// The library document: loading the library file into the model (with the report of files
// that went missing), saving it, what closing the window does for it, and resuming the shred
// sessions an earlier run left unfinished. A library file that could not be read is never
// overwritten by what the session holds. It works on the state of the LibraryController that
// owns it.
#include <thread>
#include <utility>

#include "platform/CString.h"

namespace Tresora::UI {

class LibraryController;

class LibraryDocument {
public:
    LibraryDocument(LibraryController& view, CString libraryPath)
        : m_view(view), m_libraryPath(std::move(libraryPath)) {}
    // Joins the shred-resume worker.
    ~LibraryDocument() { JoinShredResume(); }
    LibraryDocument(const LibraryDocument&) = delete;
    LibraryDocument& operator=(const LibraryDocument&) = delete;

    const CString& LibraryPath() const { return m_libraryPath; }
    bool LibraryLoaded() const { return m_libraryLoaded; }
    bool LibraryWritable() const { return m_loadRan && !m_saveBlocked; }

    void ReloadLibrary();
    void ReadLibrary(const CString& path);
    bool SaveLibrary(const CString& path);
    void ClearLibrary();
    void SaveOnExit();
    void JoinShredResume();

private:
    void StartShredResume();

    LibraryController& m_view;
    CString m_libraryPath;
    bool m_libraryLoaded = false;
    bool m_saveBlocked = false;  // the library file could not be read
    bool m_loadRan = false;
    std::thread m_shredResume;
};

}  // namespace Tresora::UI

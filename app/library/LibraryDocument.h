#pragma once
// The library document: loading the library file into the model (with the report of files
// that went missing), saving it, what closing the window does for it, and resuming the shred
// sessions an earlier run left unfinished. A library file that could not be read is never
// overwritten by what the session holds. It works on the state of the LibraryController that
// owns it.
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

#include "platform/CString.h"

namespace Tresora::UI {

class LibraryController;

class LibraryDocument {
public:
    LibraryDocument(LibraryController& view, CString libraryPath);
    // Joins the check of a load's files and the shred-resume worker.
    ~LibraryDocument();
    LibraryDocument(const LibraryDocument&) = delete;
    LibraryDocument& operator=(const LibraryDocument&) = delete;

    const CString& LibraryPath() const { return m_libraryPath; }
    bool LibraryLoaded() const { return m_libraryLoaded; }
    bool LibraryWritable() const { return m_loadRan && !m_saveBlocked; }

    void ReloadLibrary();
    // Shows every entry of the library file at once. When the frame can run a task on the
    // window's thread later, the files are looked at beside the window, the view busy, and
    // the rows of the missing go (with their summary and a save) when that is done;
    // otherwise all of it happens before the call returns.
    void ReadLibrary(const CString& path);
    // Ends a load whose files are being looked at: waits for the check, then drops the rows
    // of the missing. Nothing when there is none.
    void FinishLoad();
    bool SaveLibrary(const CString& path);
    void ClearLibrary();
    void SaveOnExit();
    void JoinShredResume();

private:
    void StartShredResume();
    // What follows the check of the files: the missing rows go, the counts, the messages.
    void EndLoad();

    LibraryController& m_view;
    CString m_libraryPath;
    bool m_libraryLoaded = false;
    bool m_saveBlocked = false;  // the library file could not be read
    bool m_loadRan = false;
    std::thread m_shredResume;
    std::thread m_check;                  // looks at the files of the last load
    bool m_checking = false;              // the view busy until the check is done
    CString m_loadPath;
    uint64_t m_loadNumber = 0;            // which load a finished check belongs to
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // what a late task asks
};

}  // namespace Tresora::UI

#pragma once
// Opens the plaintext with the user's default program for its type (GIO, with the process id
// of what it started) and follows that program until it is done with the document: its
// process and descendants, children handed to this process after it, what holds the work
// folder and the file events in it. Threads and windows of a program are not followed: Linux
// gives no portable way to tell which window shows which file, and a thread's descriptors are
// its process's, which the scan sees already.
#include <sys/types.h>

#include <functional>

#include "app/operations/EditDoneDetector.h"
#include "app/operations/EditSession.h"

namespace Tresora::Operations {

class GioEditLauncher : public EditLauncher {
public:
    void LaunchAndWait(const CString& plaintextPath, const CString& name) override;

    DoneTimings timings;
    // Waits ms milliseconds (a window pumps its events meanwhile); default: sleep.
    std::function<void(int64_t ms)> wait;
    // Called once when the session can only be ended by the user ("Finish editing").
    std::function<void()> onManual;
    // Polled every step: true when the user chose to finish. held: the document is in use
    // now, so the window asks first.
    std::function<bool(bool held)> finishRequested;
    // No default program for the content type: the desktop id the user picks, or "" for
    // the fallback (xdg-open).
    std::function<CString(const CString& contentType)> chooseProgram;

    // The content type GIO gives a document from its name and first bytes.
    static CString ContentTypeOf(const CString& path);
    // Whether anything but this process holds the document: a descriptor, mapping or current
    // folder in its folder, an editor's lock or swap file beside it, or the document missing.
    static bool IsHeld(const CString& document);
    // Beside the document lie only names of backups ("*.tmp", "*.bak", "~*.*", "*~").
    static bool OnlyBackupsBeside(const CString& document);

    // A logout or kill (SIGTERM, SIGHUP) ends the wait at once, so the session saves back
    // what the editor saved before the program exits. Installed by the programs.
    static void InstallEndSignals();
    // What those signals do; also for tests.
    static void RequestEnd();
    static bool EndRequested();
    static void ClearEndRequest();

    // Follows the processes from root (-1: none) until the detector says done. Used by
    // LaunchAndWait after the launch; tests call it on processes of their own.
    void Follow(pid_t root, const CString& document);

private:
    pid_t Launch(const CString& path, const CString& name, bool& launched);
};

}  // namespace Tresora::Operations

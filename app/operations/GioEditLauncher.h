#pragma once
// Opens the plaintext with the user's default program for its type (GIO, with the process id
// of what it started) and follows that program until it is done with the document: its
// process, the descendants and children handed to this process after it that were given the
// document (named on their command lines), what holds the work folder and the file events in
// it. A descendant that was not given the document is a helper left behind and is not waited
// for. Threads and windows of a program are not followed: Linux gives no portable way to tell
// which window shows which file, and a thread's descriptors are its process's, which the scan
// sees already.
#include <sys/types.h>

#include <functional>
#include <set>
#include <vector>

#include "app/operations/EditDoneDetector.h"
#include "app/operations/EditSession.h"

namespace Tresora::Operations {

// The program the user chose in the Open With list: a desktop entry, or any program file
// ("Other program..."), which is started with the document as its one argument. Neither:
// the user cancelled, and nothing is started.
struct ProgramChoice {
    CString desktopId;
    CString program;
    bool Empty() const { return desktopId.empty() && program.empty(); }
};

// A program that can open a content type, as the Open With list shows it.
struct ProgramEntry {
    CString desktopId;
    CString name;
};

class GioEditLauncher : public EditLauncher {
public:
    void LaunchAndWait(const CString& plaintextPath, const CString& name) override;

    DoneTimings timings;
    // Waits until one of fds is readable or ms milliseconds have passed (ms < 0: no bound); a
    // window pumps its events meanwhile and returns early once the user chose to finish.
    // Default: poll.
    std::function<void(const std::vector<int>& fds, int64_t ms)> wait;
    // Called once when the session can only be ended by the user ("Finish editing").
    std::function<void()> onManual;
    // Polled every step: true when the user chose to finish. held: the document is in use
    // now, so the window asks first.
    std::function<bool(bool held)> finishRequested;
    // No default program for the content type: the program the user picks (empty: none is
    // started). Not set: the desktop's own opener (xdg-open) is tried.
    std::function<ProgramChoice(const CString& contentType)> chooseProgram;

    // The programs registered for a content type, by name (no duplicates, hidden ones left out).
    static std::vector<ProgramEntry> ProgramsForType(const CString& contentType);
    // The content type GIO gives a document from its name and first bytes.
    static CString ContentTypeOf(const CString& path);
    // Whether anything but this process holds the document: a descriptor, mapping or current
    // folder in its folder, an editor's lock or swap file beside it, or the document missing.
    static bool IsHeld(const CString& document);
    // Beside the document lie only names of backups ("*.tmp", "*.bak", "~*.*", "*~").
    static bool OnlyBackupsBeside(const CString& document);

    // Follows the processes from root (-1: none) until the detector says done. Each is held
    // by a pidfd, so a number used again by another process is never taken for it, and the
    // wait sleeps until a process ends or the work folder changes; it is bounded only while
    // the detector's clocks run. The end of the program's session (SessionEnd: a logout, a
    // kill) ends the wait at once, so the session saves back what the editor saved. Used by
    // LaunchAndWait after the launch; tests call it on processes of their own. What is still
    // running when the wait ends early (the user finished, a logout, only backups beside)
    // goes on being followed in the background, and reaped once it ends.
    void Follow(pid_t root, const CString& document);

private:
    pid_t Launch(const CString& path, const CString& name, bool& launched);

    // The children this process had just before the launch: any other child that appears is
    // one the launched program handed over. Null: taken when Follow starts.
    const std::set<pid_t>* m_childrenBefore = nullptr;
};

}  // namespace Tresora::Operations

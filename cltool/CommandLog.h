#pragma once
// The log of Tresora2CL: one text line per entry, appended to the user's own log file
// $XDG_STATE_HOME/tresora2pro/Tresora.log (folder 0700, file 0600). Every entry opens and
// closes the file, so a run that ends abruptly keeps every line written so far.
#include <memory>

#include "platform/CString.h"

class CommandLog {
public:
    // The log of the process, made on first use.
    static CommandLog& GetInstance();
    // Destroys the process's log (the runner does it at its end).
    static void DestroyInstance();

    // Appends the text and one newline. When the file cannot be written this is said once on
    // standard error; later lines are dropped.
    void WriteLine(const CString& text);
    // The log file's path (empty when the state folder cannot be made).
    CString GetPath();
    // True until a line could not be written.
    bool IsWritable() const { return !m_failed; }
    // The local date and time as "07/03/2021 09:05:01  :  ".
    static CString FormatTimestamp();

private:
    CommandLog() = default;
    bool Resolve();
    void Fail(const CString& what, int error);

    CString m_path;
    CString m_pendingLine;
    bool m_resolved = false;
    bool m_failed = false;
};

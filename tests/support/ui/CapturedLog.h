#pragma once
// The application's log while a test runs: the errors it was given, kept in place of a box.
// Put back the target that was active when it goes.
#include <wx/log.h>

#include <string>
#include <vector>

namespace TestSupport {

class CapturedLog : public wxLog {
public:
    CapturedLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CapturedLog() override { wxLog::SetActiveTarget(m_previous); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // What was logged as an error, in order (call wxLog::FlushActive first for what other
    // threads logged).
    std::vector<std::string> errors;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override {
        if (level == wxLOG_Error) errors.push_back(text.utf8_string());
    }

private:
    wxLog* m_previous;
};

}  // namespace TestSupport

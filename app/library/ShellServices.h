#pragma once
// What the library view asks of the application shell: the logged-on account's master
// password, the pickers, the summary box and the dialogs the shell owns.
#include <vector>

#include "platform/CString.h"
#include "platform/Secret.h"

namespace Tresora::UI {

// One row of an operation's report.
struct ReportRow {
    CString name;
    CString reason;
    CString status;
    bool failed = false;
};

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // The account folder, where the library file lives.
    virtual CString GetAccountFolder() = 0;
    // True when the master password is cached.
    virtual bool HasMasterPassword() = 0;
    // The cached master password in clear.
    virtual Tresora::Platform::Secret GetMasterPassword() = 0;

    // The file picker (several files) and the folder picker; empty when cancelled.
    virtual std::vector<CString> PickFiles(const CString& title, const CString& filter) = 0;
    virtual CString PickFolder(const CString& title) = 0;

    // Shows an operation's summary box with its report (rows in the order added), modally.
    virtual void ShowSummary(int kind, int resultClass, const CString& message,
                             const CString& extraText, const std::vector<ReportRow>& rows) = 0;
    // Opens the online help page of a topic.
    virtual void ShowHelpTopic(int topic) = 0;
    // The properties dialog of the encrypted file folder/name.
    virtual void ShowFileProperties(const CString& folder, const CString& name) = 0;
};

}  // namespace Tresora::UI

#pragma once
// The main program's profile "Tresora2Software": the settings store under
// "Software\Tresora2Software", with a section per concern (the window's state, the recent-file
// list, one section per resizable dialog).
#include <vector>

#include "platform/CString.h"

namespace Tresora::Shell {

class Profile {
public:
    // The settings key of section (the profile's own key for an empty section).
    static CString Key(const CString& section);
    static unsigned long GetInt(const CString& section, const CString& entry, unsigned long def);
    static bool WriteInt(const CString& section, const CString& entry, unsigned long value);
    static CString GetString(const CString& section, const CString& entry, const CString& def = {});
    static bool WriteString(const CString& section, const CString& entry, const CString& value);

    // The recent-file list (at most four entries, newest first).
    static std::vector<CString> RecentFiles();
    static void WriteRecentFiles(const std::vector<CString>& files);
    static constexpr size_t kRecentFiles = 4;

    // The application look, 210-218 (default 217).
    static unsigned long ApplicationLook() { return GetInt(CString(), "ApplicationLook", 217); }
};

}  // namespace Tresora::Shell

/*
 * Looks for the OneDrive folder in two attempts: first the client's own configuration, read by
 * ReadUserFolder with FindKey, then the program's setting. Detect hands each candidate to Accept
 * and stops at the first one accepted, so the setting counts only when the client gave no folder
 * or one that was refused.
 */
#include "app/cloud/OneDrive.h"

#include <sys/stat.h>

#include "app/cloud/CloudFiles.h"
#include "core/settings/RegistrySettings.h"
#include "platform/XdgFolders.h"

namespace {
// '\n' is absent because FindKey cuts the lines at it first; '\r' is here so that a file with CRLF
// line ends still matches.
const char* const kWhite = " \t\r";

CString Trim(const CString& s) {
    return Tresora::Platform::TrimRight(Tresora::Platform::TrimLeft(s, kWhite), kWhite);
}

// The value of `key = "value"` lines; '#' starts a comment line.
bool FindKey(const CString& text, const CString& key, CString& value) {
    bool found = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t stop = nl == CString::npos ? text.size() : nl;
        CString line = Trim(text.substr(start, stop - start));
        start = stop + 1;
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == CString::npos || Trim(line.substr(0, eq)) != key) continue;
        CString v = Trim(line.substr(eq + 1));
        // Quotes come off only as a pair: "Cloud" in quotes becomes Cloud, while a single quote
        // character has size 1 and stays.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        value = v;
        found = true;  // the last line of the key holds
    }
    return found;
}
}  // namespace

OneDrive::OneDrive() { excludedFiles = {"desktop.ini", ".lock"}; }

bool OneDrive::ReadUserFolder(CString& userFolder) {
    const CString dir = Tresora::Platform::XdgConfigHome() + "/onedrive";
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    CString text, value;
    // A config file that cannot be read, or has no value for the key, still means the client is
    // set up, so its default folder is returned rather than false.
    if (Tresora::Cloud::ReadSmallFile(dir + "/config", 1024 * 1024, text) &&
        FindKey(text, "sync_dir", value) && !value.empty()) {
        userFolder = Tresora::Cloud::ExpandHome(value);
    } else {
        userFolder = Tresora::Platform::HomeFolder() + "/OneDrive";
    }
    return true;
}

bool OneDrive::Detect() {
    CString candidate;
    if (ReadUserFolder(candidate) && Accept(candidate)) return true;
    return Tresora::Cloud::FolderFromSetting(
               RegistrySettings::Instance().onedrivefolder.read(), candidate) &&
           Accept(candidate);
}

bool OneDrive::IsEnabled() const { return RegistrySettings::Instance().onedrive.read() != 0; }

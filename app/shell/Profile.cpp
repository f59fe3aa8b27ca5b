/*
 * Reads and writes settings through value objects made for a single call, so nothing is kept
 * between calls. Path joins the section's key and the entry's name for both integers and strings,
 * and the recent-file list is stored through the string calls as File1 to File4.
 */
#include "app/shell/Profile.h"

#include "core/settings/CRegValueBase.h"
#include "core/settings/ProfileKey.h"
#include "app/shell/ShellConstants.h"

namespace Tresora::Shell {

namespace {
CString Path(const CString& section, const CString& entry) {
    return Profile::Key(section) + "\\" + entry;
}
}  // namespace

CString Profile::Key(const CString& section) {
    return ProfileSectionKey(section);
}

unsigned long Profile::GetInt(const CString& section, const CString& entry, unsigned long def) {
    return CRegDWORD(Path(section, entry), def, 1).read();
}

bool Profile::WriteInt(const CString& section, const CString& entry, unsigned long value) {
    CRegDWORD v(Path(section, entry), 0, 1);
    // The assignment does the writing; the next line reports whether it worked.
    v = value;
    return v.LastWriteSucceeded();
}

CString Profile::GetString(const CString& section, const CString& entry, const CString& def) {
    return CRegString(Path(section, entry), def, 1).read();
}

bool Profile::WriteString(const CString& section, const CString& entry, const CString& value) {
    CRegString v(Path(section, entry), CString(), 1);
    v = value;
    return v.LastWriteSucceeded();
}

std::vector<CString> Profile::RecentFiles() {
    std::vector<CString> files;
    for (size_t i = 1; i <= kRecentFiles; ++i) {
        CString f = GetString("Recent File List", "File" + std::to_string(i));
        // Blank slots are skipped, so a file's position in the list need not match its number.
        if (!f.empty()) files.push_back(f);
    }
    return files;
}

// Writes every slot: with two files, File3 and File4 become empty, so no old entry stays behind.
// Files past the fourth are dropped.
void Profile::WriteRecentFiles(const std::vector<CString>& files) {
    for (size_t i = 1; i <= kRecentFiles; ++i)
        WriteString("Recent File List", "File" + std::to_string(i),
                    i <= files.size() ? files[i - 1] : CString());
}

}  // namespace Tresora::Shell

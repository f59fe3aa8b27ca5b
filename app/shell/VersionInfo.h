#pragma once
// The running program's version information: a table built into the program when it is
// compiled (the file version, product name and so on), read the way version resources are
// read: the first translation (language, code page) picks the string table, and a value is
// found by its path "\StringFileInfo\<language><code page>\<name>".
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/CString.h"

struct VersionResource {
    // "\VarFileInfo\Translation": (language, code page) pairs.
    std::vector<std::pair<uint16_t, uint16_t>> translations;
    // Values by their full sub-block path.
    std::map<CString, CString> values;
};

class VersionInfo {
public:
    // The running program's table. Throws std::runtime_error with "Could not get application
    // name" when the program's own path cannot be read, and "Requested localized version
    // information not available" when the table has no translation.
    VersionInfo();
    // Over another table (tests); the same failure for a table without a translation.
    explicit VersionInfo(VersionResource resource);

    // The string value of name in the first translation's table; empty when it is missing.
    CString GetValue(const CString& name) const;
    CString GetProductVersion() const { return GetValue("ProductVersion"); }
    CString GetFileVersion() const { return GetValue("FileVersion"); }

    // The sub-block path of a value: "\StringFileInfo\040904e4\ProductVersion" for language
    // 0x0409, code page 0x04E4 and the name ProductVersion.
    static CString ValuePath(uint16_t language, uint16_t codePage, const CString& name);

    // The table built into the program.
    static const VersionResource& ProgramResource();

private:
    VersionResource m_resource;
    std::pair<uint16_t, uint16_t> m_translation{0, 0};
};

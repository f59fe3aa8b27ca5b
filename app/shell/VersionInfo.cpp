/*
 * Looks up version strings by path in a table copied into the object.
 */
#include "app/shell/VersionInfo.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

VersionInfo::VersionInfo() : VersionInfo(ProgramResource()) {
    char self[4096];
    // Only success counts here; the path itself is not used.
    if (::readlink("/proc/self/exe", self, sizeof self) <= 0)
        throw std::runtime_error("Could not get application name");
}

VersionInfo::VersionInfo(VersionResource resource) : m_resource(std::move(resource)) {
    // Must come before front(), which is undefined on an empty vector.
    if (m_resource.translations.empty())
        throw std::runtime_error("Requested localized version information not available");
    m_translation = m_resource.translations.front();
}

CString VersionInfo::ValuePath(uint16_t language, uint16_t codePage, const CString& name) {
    char block[16];
    // Paths are compared as text, so the table's keys need the same lower-case, zero-padded
    // digits.
    std::snprintf(block, sizeof block, "%04x%04x", unsigned(language), unsigned(codePage));
    return CString("\\StringFileInfo\\") + block + "\\" + name;
}

CString VersionInfo::GetValue(const CString& name) const {
    auto it = m_resource.values.find(ValuePath(m_translation.first, m_translation.second, name));
    return it == m_resource.values.end() ? CString() : it->second;
}

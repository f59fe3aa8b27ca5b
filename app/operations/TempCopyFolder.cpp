#include "app/operations/TempCopyFolder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "core/shred/CSecureDelete.h"

namespace Tresora::UI {

TempCopyFolder::TempCopyFolder(const CString& parent) {
    CString pattern = (parent.empty() ? CString(".") : parent) + "/.tresora-copies-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) m_path = buf.data();  // mkdtemp makes it 0700
}

TempCopyFolder::~TempCopyFolder() {
    if (m_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    if (ec) CSecureDelete::ReportError("Could not remove the temporary folder: " + ec.message(), m_path);
}

CString TempCopyFolder::ItemFolder(size_t index) {
    if (m_path.empty()) return CString();
    CString sub = m_path + "/" + std::to_string(index);
    if (::mkdir(sub.c_str(), 0700) != 0) return CString();
    return sub;
}

}  // namespace Tresora::UI

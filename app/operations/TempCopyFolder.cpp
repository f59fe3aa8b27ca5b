#include "app/operations/TempCopyFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include <filesystem>
#include <vector>

#include "core/shred/CSecureDelete.h"
#include "platform/StaleTemporaries.h"

namespace Tresora::UI {

namespace {

constexpr char kPrefix[] = ".tresora-copies-";
constexpr size_t kRandomChars = 6;  // mkdtemp's XXXXXX

bool IsCopiesFolderName(const CString& name) {
    const size_t prefix = sizeof kPrefix - 1;
    if (name.size() != prefix + kRandomChars || !name.starts_with(kPrefix)) return false;
    for (size_t i = prefix; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

}  // namespace

TempCopyFolder::TempCopyFolder(const CString& parent) {
    const CString folder = parent.empty() ? CString(".") : parent;
    // The copies of a killed run are as large as its sources: a folder of them that no run
    // holds goes before a new one is made.
    if (const size_t left = Tresora::Platform::SweepStaleTemporaries(
            folder, Tresora::Platform::TemporaryKind::Folder, IsCopiesFolderName))
        CSecureDelete::ReportError(
            "Could not remove " + std::to_string(left) + " folder(s) of copies left by a stopped run",
            folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        CString pattern = folder + "/" + kPrefix + "XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) return;  // mkdtemp makes it 0700
        m_fd.Reset(::open(buf.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!m_fd) {
            ::rmdir(buf.data());
            return;
        }
        // Held while this object lives, so a sweep of another run leaves it alone.
        if (Tresora::Platform::HoldTemporary(m_fd.Get())) {
            m_path = buf.data();
            return;
        }
        m_fd.Reset();  // a sweep took it for a stale one before the lock: make another
    }
}

TempCopyFolder::~TempCopyFolder() {
    if (m_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    if (ec) CSecureDelete::ReportError("Could not remove the temporary folder: " + ec.message(), m_path);
    // The folder's descriptor, and with it the in-use lock, goes after it.
}

CString TempCopyFolder::ItemFolder(size_t index) {
    if (m_path.empty()) return CString();
    CString sub = m_path + "/" + std::to_string(index);
    if (::mkdir(sub.c_str(), 0700) != 0) return CString();
    return sub;
}

}  // namespace Tresora::UI

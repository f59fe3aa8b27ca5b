// The folder scanner: expands a folder on disk into the folders and files below it.
#include "core/library/FolderScanner.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <string_view>

#include "core/engine/EncryptedFileUtils.h"
#include "core/progress/PumpWaitingMessages.h"
#include "core/library/ShellTypeName.h"
#include "platform/PathParts.h"
#include "platform/UniqueFd.h"

// FolderScanner expands a folder into the folders below it (Dirs), then the
// files or folders of each that match a mask (Files, or BasicFiles in basic mode), and names
// every result relative to the folder that was chosen.
//
// A walk never follows a symbolic link and never lists anything that is not a regular file
// or a real folder: links, FIFOs, sockets and devices are noted in Skipped, as is a folder
// that cannot be read.
namespace {

struct FoundItem {
    CString name;
    struct stat st;
};

CString JoinPath(const CString& dir, const CString& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Lists a folder without following a link at its own place. Entries are returned sorted by
// name (byte order) with their lstat data; false with errno set when the folder cannot be
// read.
bool ListFolder(const CString& dir, std::vector<FoundItem>& items) {
    using Tresora::Platform::UniqueFd;
    const Tresora::Platform::UniqueDir d = Tresora::Platform::OpenDirOf(
        UniqueFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
    if (!d) return false;
    int statError = 0;
    errno = 0;
    while (struct dirent* de = ::readdir(d.get())) {
        CString name = de->d_name;
        if (name == "." || name == "..") continue;
        FoundItem item{name, {}};
        if (::fstatat(::dirfd(d.get()), de->d_name, &item.st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that vanished since readdir is simply not there any more; any other
            // failure (a folder that may be listed but not searched) makes it unreadable.
            if (errno != ENOENT) statError = errno;
            errno = 0;
            continue;
        }
        items.push_back(std::move(item));
        errno = 0;
    }
    const int e = errno ? errno : statError;
    if (e != 0) {
        errno = e;
        return false;
    }
    std::sort(items.begin(), items.end(),
              [](const FoundItem& a, const FoundItem& b) { return a.name < b.name; });
    return true;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool MatchFrom(const char* name, const char* mask) {
    // Iterative wildcard match with one back-tracking point per '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*mask == '*') {
            star = mask++;
            resume = name;
        } else if (*mask == '?' || (*mask && Lower(*mask) == Lower(*name))) {
            ++mask;
            ++name;
        } else if (star) {
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    return *mask == '\0';
}

}  // namespace

uint32_t FolderScanner::AttributesOf(std::string_view name, const struct stat& st) {
    uint32_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= CSADirRead::AttrDirectory;
    if (!(st.st_mode & S_IWUSR)) a |= CSADirRead::AttrReadOnly;
    if (!name.empty() && name[0] == '.') a |= CSADirRead::AttrHidden;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) a |= CSADirRead::AttrSystem;
    return a;
}

namespace {

FolderScanner::CSAFileEntry EntryOf(const CString& path, const CString& name, const struct stat& st) {
    const bool isDir = S_ISDIR(st.st_mode);
    FolderScanner::CSAFileEntry e;
    e.path = path;
    e.isDirectory = isDir;
    e.attributes = FolderScanner::AttributesOf(name, st);
    e.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    e.encrypted = Tresora::Security::IsEncryptedFile(path, true);
    e.typeName = isDir ? CString() : GetShellTypeName(path);
    return e;
}

}  // namespace

bool FolderScanner::FileEntryOf(const CString& path, CSAFileEntry& entry) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    entry = EntryOf(path, Tresora::Platform::FileNameOf(path), st);
    return true;
}

CString FolderScanner::TrimTrailingSeparators(const CString& path) {
    CString p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool FolderScanner::MatchesMask(const CString& name, const CString& mask) {
    if (mask == "*" || mask == "*.*") return true;
    if (MatchFrom(name.c_str(), mask.c_str())) return true;
    // "report.*" also names "report", as it always has.
    if (mask.size() > 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
        name.find('.') == CString::npos)
        return MatchFrom(name.c_str(), mask.substr(0, mask.size() - 2).c_str());
    return false;
}

bool FolderScanner::GetDirs(const char* root, bool recurse) {
    m_rootPath = TrimTrailingSeparators(root ? root : "");
    if (!m_rootPath.empty()) CollectDirs(m_rootPath, recurse);
    m_dirs.emplace_back(m_rootPath);
    return true;
}

void FolderScanner::AddDir(CString path) {
    if (std::find(m_dirs.begin(), m_dirs.end(), path) == m_dirs.end())
        m_dirs.emplace_back(std::move(path));
}

bool FolderScanner::CollectDirs(const CString& directory, bool recurse) {
    try {
        std::vector<FoundItem> items;
        // A folder that cannot be read is reported when its files are read.
        if (!ListFolder(directory, items)) return true;
        for (const FoundItem& item : items) {
            if (!S_ISDIR(item.st.st_mode)) continue;
            CString path = JoinPath(directory, item.name);
            if (recurse) CollectDirs(path, true);
            AddDir(path);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool FolderScanner::GetFiles(const char* mask, bool includeFiles, bool includeDirectories) {
    const CString m = mask ? mask : "";
    for (size_t i = 0; i < m_dirs.size(); ++i) {
        // Copy: ReadDirectory must not see a reference into a vector that may grow.
        CString dir = m_dirs[i].path;
        if (dir.empty()) continue;
        if (!ReadDirectory(dir, m, includeFiles, includeDirectories)) return false;
    }
    return true;
}

bool FolderScanner::GetFiles(const char* mask, CString directory, bool includeFiles,
                          bool includeDirectories) {
    if (m_basicSearch) m_basicFiles.clear();
    if (directory.empty()) return true;
    return ReadDirectory(directory, mask ? mask : "", includeFiles, includeDirectories);
}

bool FolderScanner::ReadDirectory(const CString& directory, const CString& mask, bool includeFiles,
                               bool includeDirectories) {
    try {
        const CString dir = TrimTrailingSeparators(directory);
        std::vector<FoundItem> items;
        if (!ListFolder(dir, items)) {
            int err = errno;
            struct stat st;
            bool isLink = ::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
            m_skipped.push_back(CSkippedEntry{
                dir, isLink ? CSkippedEntry::SymbolicLink : CSkippedEntry::Unreadable, err});
            return true;
        }
        bool first = true;
        for (const FoundItem& item : items) {
            // Windows stay responsive while a large folder is read on their thread.
            if (!first) Tresora::PumpWaitingMessages();
            first = false;
            bool isDir = S_ISDIR(item.st.st_mode);
            bool isFile = S_ISREG(item.st.st_mode);
            if (!MatchesMask(item.name, mask)) continue;
            CString path = JoinPath(dir, item.name);
            if (!isDir && !isFile) {
                if (includeFiles || includeDirectories)
                    m_skipped.push_back(CSkippedEntry{
                        path,
                        S_ISLNK(item.st.st_mode) ? CSkippedEntry::SymbolicLink
                                                 : CSkippedEntry::SpecialFile,
                        0});
                continue;
            }
            if (isDir ? !includeDirectories : !includeFiles) continue;
            if (m_basicSearch) {
                m_basicFiles.push_back(CBasicFileEntry{path, CString()});
                continue;
            }
            CSAFileEntry e = EntryOf(path, item.name, item.st);
            m_projectSize += e.size;
            m_files.push_back(std::move(e));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void FolderScanner::buildWorkDirectorys(const CString& root) {
    size_t p = root.rfind('/');
    auto nameOf = [&](const CString& path) {
        if (p == CString::npos) return path;
        return p + 1 <= path.size() ? path.substr(p + 1) : CString();
    };
    if (m_basicSearch) {
        for (auto& e : m_basicFiles) e.name = nameOf(e.path);
    } else {
        for (auto& e : m_files) e.name = nameOf(e.path);
    }
}

bool FolderScanner::ClearDirs() {
    m_dirs.clear();
    return true;
}

bool FolderScanner::ClearFiles() {
    m_files.clear();
    m_projectSize = 0;
    return true;
}

uint64_t FolderScanner::getProjectSize() const {
    uint64_t total = 0;
    for (const auto& e : m_files) total += e.size;
    return total;
}

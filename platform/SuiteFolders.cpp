/*
 * Works out the suite's folders from the path of one program. OwnSuiteFolders passes the link
 * target read by OwnProgramFile to SuiteFoldersOf, which matches the end of its folder against the
 * configured names. When the link cannot be read, the path is empty, has no slash, and leaves the
 * folders empty.
 */
#include "platform/SuiteFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/PathParts.h"

namespace Tresora::Platform {

namespace {

bool IsFolder(const CString& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The prefix when `folder` is `<prefix>/<below>`; empty otherwise.
CString PrefixAbove(const CString& folder, std::string_view below) {
    const CString tail = CString("/") + CString(below);
    if (folder.size() <= tail.size() || !folder.ends_with(tail)) return CString();
    return folder.substr(0, folder.size() - tail.size());
}

}  // namespace

SuiteFolders SuiteFoldersOf(const CString& program) {
    SuiteFolders out;
    if (program.find('/') == CString::npos) return out;
    const CString folder = FolderOf(program);
    for (const char* below : {kInstalledFolders.programs, kInstalledFolders.helpers}) {
        CString prefix = PrefixAbove(folder, below);
        // A build folder such as /src/build/bin can match by name too; with no helpers' folder
        // under that prefix it falls through to the side-by-side layout.
        if (prefix.empty() || !IsFolder(prefix + "/" + kInstalledFolders.helpers)) continue;
        out.installed = true;
        out.programs = prefix + "/" + kInstalledFolders.programs;
        out.helpers = prefix + "/" + kInstalledFolders.helpers;
        out.libraries = prefix + "/" + kInstalledFolders.libraries;
        out.documents = prefix + "/" + kInstalledFolders.documents;
        return out;
    }
    out.programs = out.helpers = out.libraries = out.documents = folder;
    return out;
}

CString OwnProgramFile() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return CString();
        // readlink cuts a long target without an error, so a full buffer may hold only part: 256
        // bytes read into 256 means a retry with 512.
        if (size_t(n) < buffer.size()) return CString(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}

SuiteFolders OwnSuiteFolders() { return SuiteFoldersOf(OwnProgramFile()); }

}  // namespace Tresora::Platform

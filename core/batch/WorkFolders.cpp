/*
 * Turns the paths of scanned files into work paths through folders held open, and turns text with
 * such paths back. WorkPath opens a folder for its first file and reuses it for later ones. Shown
 * reads the same map, so it has to run before Release.
 */
#include "core/batch/WorkFolders.h"

#include "core/engine/EngineFileOps.h"
#include "platform/PathParts.h"

namespace Tresora::Batch {

using Tresora::Platform::FileNameOf;
using Tresora::Platform::FolderOf;

bool WorkFolders::WorkPath(const CString& path, const FileOrigin& origin, CString& work) {
    if (!origin.scanned || !Security::VerifiedFolder::Usable()) {
        work = path;
        return true;
    }
    // The zero byte keeps root "/a" with folder "bc" apart from root "/ab" with folder "c".
    const CString key = origin.root + CString(1, '\0') + origin.folder;
    auto it = m_open.find(key);
    if (it == m_open.end()) {
        auto folder = std::make_unique<Security::VerifiedFolder>();
        if (!folder->Open(origin.root, origin.folder)) return false;
        const CString shown = FolderOf(path);
        it = m_open.emplace(key, OpenFolder{std::move(folder), shown == "/" ? shown : shown + "/"}).first;
    }
    work = it->second.folder->Entry(FileNameOf(path));
    return true;
}

void WorkFolders::Release() { m_open.clear(); }

CString WorkFolders::Shown(const CString& text) const {
    CString out = text;
    for (const auto& [key, open] : m_open) {
        const CString prefix = open.folder->Prefix();
        CString mapped;
        size_t start = 0;
        // The search goes on behind each replaced prefix, so inserted text is not searched again
        // for the same folder.
        for (size_t at; (at = out.find(prefix, start)) != CString::npos; start = at + prefix.size())
            mapped += out.substr(start, at - start) + open.shown;
        out = mapped + out.substr(start);
    }
    return out;
}

}  // namespace Tresora::Batch

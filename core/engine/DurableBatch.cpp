#include "core/engine/DurableBatch.h"

#include <errno.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/engine/EngineFileOps.h"
#include "platform/Concurrently.h"
#include "platform/File.h"
#include "platform/PathParts.h"
#include "platform/UniqueFd.h"

namespace Tresora::Security {

int DurableBatch::Io::SyncFileSystem(int fd) { return ::syncfs(fd); }

int DurableBatch::Io::SyncFile(int fd) { return ::fsync(fd); }

int DurableBatch::Io::SyncFolder(const CString& folder) {
    return EngineFileOps::SyncFolder(folder) ? 0 : -1;
}

void DurableBatch::Io::Placed(const CString&) {}

DurableBatch::~DurableBatch() { DiscardAll(); }

void DurableBatch::SetIo(Io* io) { m_io = io; }

DurableBatch::Io& DurableBatch::Steps() {
    static Io real;
    return m_io ? *m_io : real;
}

size_t DurableBatch::Hold(StagedOutputFile& output, const CString& finalName, bool replace,
                          std::function<CString()> chooseAgain, std::function<void()> placed,
                          Platform::NameCheck mayReplace) {
    Held h;
    h.output = output.TakeOver();
    struct stat st;
    if (::fstat(h.output->File().GetHandle(), &st) == 0) {
        h.bytes = st.st_size;
        h.device = st.st_dev;
        h.inode = st.st_ino;
        h.known = true;
    }
    h.finalName = finalName;
    h.replace = replace;
    h.chooseAgain = std::move(chooseAgain);
    h.placed = std::move(placed);
    h.mayReplace = std::move(mayReplace);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes += h.bytes;
    m_held.push_back(std::move(h));
    return m_held.size() - 1;
}

size_t DurableBatch::MaxFiles() {
    struct rlimit limit;
    size_t files = kMaxFiles;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        files = std::min<size_t>(files, limit.rlim_cur > 96 ? (limit.rlim_cur - 64) / 3 : 1);
    return std::max<size_t>(files, 1);
}

bool DurableBatch::Full() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_maxFiles == 0) m_maxFiles = MaxFiles();
    return m_held.size() >= m_maxFiles || m_bytes >= kMaxBytes;
}

std::vector<DurableBatch::Placement> DurableBatch::PlaceAll() {
    std::vector<Placement> out(m_held.size());
    Io& io = Steps();
    // 1. The contents of every output on the disk: one sync for each file system, or of the
    //    file itself when it is the only one there.
    std::map<dev_t, std::vector<int>> byDevice;
    for (Held& h : m_held)
        if (h.known) byDevice[h.device].push_back(h.output->File().GetHandle());
    std::set<dev_t> synced;
    for (const auto& [device, fds] : byDevice) {
        const int r = fds.size() == 1 ? io.SyncFile(fds.front()) : io.SyncFileSystem(fds.front());
        if (r == 0) synced.insert(device);
    }
    // 2. Each output under its final name; a name taken meanwhile means another one. The
    //    outputs of one folder are placed in the order held, folders side by side (a real Io
    //    only: with a replaced one, all in the order held on this thread).
    const size_t threads = m_io ? 1 : Platform::FileStepThreads();
    std::vector<std::vector<size_t>> byFolder;
    {
        std::map<CString, size_t> index;
        for (size_t i = 0; i < m_held.size(); ++i) {
            const CString folder = threads == 1 ? CString() : Tresora::Platform::FolderOf(m_held[i].finalName);
            auto [it, added] = index.emplace(folder, byFolder.size());
            if (added) byFolder.emplace_back();
            byFolder[it->second].push_back(i);
        }
    }
    std::mutex choosing;  // a callback that chooses another name is called one at a time
    auto place = [&](size_t i) {
        Held& h = m_held[i];
        // An output that cannot be placed is wiped as it goes: it may be a plaintext.
        if (!h.known || !synced.count(h.device)) {
            out[i].error = EIO;
            h.output->Discard(true);
            return;
        }
        CString name = h.finalName;
        int err = h.output->Place(name, h.replace, h.mayReplace);
        for (int attempt = 0; err == EEXIST && !h.replace && h.chooseAgain && attempt < 100; ++attempt) {
            {
                std::lock_guard<std::mutex> one(choosing);
                name = h.chooseAgain();
            }
            if (name.empty()) break;
            err = h.output->Place(name, false);
        }
        if (err != 0) {
            out[i].error = err;
            h.output->Discard(true);
            return;
        }
        out[i].path = name;
        out[i].device = h.device;
        out[i].inode = h.inode;
    };
    Platform::RunConcurrently(byFolder.size(), threads, [&](size_t f) {
        for (size_t i : byFolder[f]) place(i);
    });
    std::set<CString> folders;
    for (size_t i = 0; i < m_held.size(); ++i) {
        if (out[i].error != 0) continue;
        io.Placed(out[i].path);
        folders.insert(Tresora::Platform::FolderOf(out[i].path));
    }
    // 3. The new names on the disk: one sync for each file system again (one folder alone
    //    is synced by itself).
    const std::set<CString> unsynced = SyncFolders(io, folders);
    for (size_t i = 0; i < m_held.size(); ++i) {
        if (out[i].error != 0) continue;
        if (unsynced.count(Tresora::Platform::FolderOf(out[i].path))) {
            // Not known to be on the disk: the name goes again unless it replaced a file.
            out[i].error = errno ? errno : EIO;
            if (!m_held[i].replace) ::unlink(out[i].path.c_str());
            continue;
        }
        if (m_held[i].placed) m_held[i].placed();
    }
    RunLastSteps();
    m_held.clear();
    m_bytes = 0;
    Platform::CloseConcurrently(m_closeLater);
    return out;
}

std::set<CString> DurableBatch::SyncFolders(Io& io, const std::set<CString>& folders) {
    std::set<CString> unsynced;
    if (folders.size() == 1) {
        if (io.SyncFolder(*folders.begin()) != 0) unsynced = folders;
    } else {
        std::map<dev_t, std::vector<CString>> foldersByDevice;
        for (const CString& folder : folders) {
            struct stat st;
            if (::stat(folder.c_str(), &st) == 0) foldersByDevice[st.st_dev].push_back(folder);
            else unsynced.insert(folder);
        }
        for (const auto& [device, list] : foldersByDevice) {
            const Platform::UniqueFd fd(::open(list.front().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            const bool ok = fd && io.SyncFileSystem(fd.Get()) == 0;
            if (!ok) unsynced.insert(list.begin(), list.end());
        }
    }
    return unsynced;
}

void DurableBatch::CloseLater(int fd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fd >= 0) m_closeLater.push_back(fd);
}

void DurableBatch::LastUnder(const CString& key, std::function<void()> step) {
    m_last.emplace_back(key, std::move(step));
}

void DurableBatch::RunLastSteps() {
    std::set<CString> later;
    std::vector<size_t> run;
    for (size_t i = m_last.size(); i-- > 0;)
        if (later.insert(m_last[i].first).second) run.push_back(i);
    for (size_t k = run.size(); k-- > 0;) m_last[run[k]].second();
    m_last.clear();
}

void DurableBatch::DiscardAll() noexcept {
    for (Held& h : m_held) h.output->Discard(true);
    m_held.clear();
    m_last.clear();
    m_bytes = 0;
    Platform::CloseConcurrently(m_closeLater);
}

}  // namespace Tresora::Security

/*
 * Turns inotify events into Add, Delete and Modified actions for a whole folder tree, though
 * inotify itself watches single folders. WatchDirectory walks the tree once to place the watches;
 * after that Update does the work: Drain reads the queue, adjusts the folder table as folders
 * come, go or are renamed, and collects actions that are delivered only after the queue is read.
 * When events were lost, Rebuild starts from a new descriptor and the listener is told to rescan.
 * When the watched folder itself goes, LoseRoot leaves an idle watch that later Updates try to
 * revive.
 */
#include "app/cloud/FileWatcherInotify.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/cloud/CloudFiles.h"
#include "platform/UniqueFd.h"

namespace FW {

// State of one watch. folders and inodes describe the same set and change together; closing fd
// drops all its kernel watches at once, so the two are cleared whenever it is reset.
struct DirectoryWatch {
    struct Folder {
        CString rel;  // relative to the watched folder, "" for the folder itself
        dev_t dev;
        ino_t ino;
    };

    WatchID id = 0;
    CString directory;
    std::shared_ptr<FileWatchListener> listener;
    Tresora::Platform::UniqueFd fd;
    bool stopping = false;
    bool rootLost = false;  // the watched folder went away; it is looked for at each Update
    int rootWd = -1;
    std::unordered_map<int, Folder> folders;  // inotify watch -> folder
    std::set<std::pair<dev_t, ino_t>> inodes;  // folders watched, so no loop is walked twice
};

namespace {

struct Pending {
    CString name;
    int action;
};

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                             IN_DELETE_SELF | IN_MOVE_SELF;

int DefaultInit(int flags) { return inotify_init1(flags); }
int DefaultAddWatch(int fd, const char* path, uint32_t mask) {
    return inotify_add_watch(fd, path, mask);
}

FileWatcherInotify::SystemCalls g_calls = {DefaultInit, DefaultAddWatch};

CString Join(const CString& a, const CString& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "/" + b;
}

// The '/' test keeps siblings apart: for top "sub", "sub/a" matches, while "subway" fails because
// its character at index 3 is 'w'.
bool IsAtOrBelow(const CString& rel, const CString& top) {
    return rel == top || (rel.size() > top.size() && rel.compare(0, top.size(), top) == 0 &&
                          rel[top.size()] == '/');
}

CString LimitValue(const char* name) {
    CString text;
    if (!Tresora::Cloud::ReadSmallFile(CString("/proc/sys/fs/inotify/") + name, 64, text))
        return "unknown";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

Exception LimitException(const char* name) {
    return Exception(CString(kWatcherStartFailedText) + "\nThe system limit fs.inotify." + name +
                     " (" + LimitValue(name) + ") was reached.");
}

void ForgetFolder(DirectoryWatch& w, int wd) {
    auto it = w.folders.find(wd);
    if (it == w.folders.end()) return;
    w.inodes.erase({it->second.dev, it->second.ino});
    w.folders.erase(it);
}

// Watches the folder rel and every folder below it that is not watched yet. With report, an
// "added" is queued for each entry found. Starting, a failure on the watched folder throws;
// later a folder that cannot be watched for want of watches asks for a rescan.
void AddFolderTree(DirectoryWatch& w, const CString& topRel, bool starting,
                   std::vector<Pending>* report, bool& rescan) {
    std::vector<CString> stack{topRel};
    while (!stack.empty()) {
        CString rel = std::move(stack.back());
        stack.pop_back();
        const bool isRoot = rel.empty();
        const CString path = Join(w.directory, rel);
        struct stat st;
        int r = isRoot ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
        if (r != 0 || !S_ISDIR(st.st_mode)) {
            if (isRoot) throw FileNotFoundException(w.directory);
            continue;
        }
        if (w.inodes.count({st.st_dev, st.st_ino})) continue;
        // IN_ONLYDIR makes the call fail if the path stopped being a folder since the lstat, and
        // IN_DONT_FOLLOW does the same for a link put in its place below the root.
        const uint32_t mask = kEvents | IN_ONLYDIR | (isRoot ? 0u : uint32_t(IN_DONT_FOLLOW));
        // The watch is placed before the folder is listed, so an entry created in between is not
        // missed; it may show up twice, once from the listing and once as an event.
        int wd = g_calls.addWatch(w.fd.Get(), path.c_str(), mask);
        if (wd < 0) {
            const int e = errno;
            if (e == ENOSPC) {
                if (starting) throw LimitException("max_user_watches");
                rescan = true;
            } else if (isRoot) {
                throw FileNotFoundException(w.directory);
            }
            continue;  // EACCES skips the folder; ENOENT or ENOTDIR: it went meanwhile
        }
        if (w.folders.count(wd)) continue;  // the same folder reached by a second way
        w.folders[wd] = {rel, st.st_dev, st.st_ino};
        w.inodes.insert({st.st_dev, st.st_ino});
        if (isRoot) w.rootWd = wd;

        const Tresora::Platform::UniqueDir dir = Tresora::Platform::OpenDirOf(Tresora::Platform::UniqueFd(
            open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW))));
        if (!dir) continue;
        const int dfd = dirfd(dir.get());
        std::vector<CString> subfolders;
        while (struct dirent* ent = readdir(dir.get())) {
            const char* name = ent->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            CString childRel = Join(rel, name);
            if (report) report->push_back({childRel, Add});
            bool isDir = ent->d_type == DT_DIR;
            if (ent->d_type == DT_UNKNOWN) {
                struct stat cst;
                isDir = fstatat(dfd, name, &cst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(cst.st_mode);
            }
            if (isDir) subfolders.push_back(std::move(childRel));
        }
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            stack.push_back(std::move(*it));
    }
}

// Drops every inotify watch and starts again with a fresh descriptor and a fresh walk.
// False when the watched folder cannot be watched now.
bool Rebuild(DirectoryWatch& w, bool& rescan) {
    // The old descriptor is closed first, which gives its watches and its instance back before new
    // ones are requested; near the system limits the other order could fail.
    w.fd.Reset();
    w.folders.clear();
    w.inodes.clear();
    w.rootWd = -1;
    w.fd.Reset(g_calls.init(IN_NONBLOCK | IN_CLOEXEC));
    if (!w.fd) return false;
    try {
        AddFolderTree(w, "", false, nullptr, rescan);
    } catch (const Exception&) {
        return false;
    }
    // A lack of watches does not throw here, so a root left without one shows only as rootWd still
    // being -1.
    return w.rootWd >= 0;
}

// Keeps id, directory and listener but no kernel state; rootLost sends Update to its stat branch
// instead of Drain, which would read from a closed descriptor.
void LoseRoot(DirectoryWatch& w) {
    w.fd.Reset();
    w.folders.clear();
    w.inodes.clear();
    w.rootWd = -1;
    w.rootLost = true;
}

// Reads every queued event of the watch and turns it into actions; keeps the folder watches
// in step with the tree.
void Drain(DirectoryWatch& w, std::vector<Pending>& out, bool& rescan) {
    alignas(struct inotify_event) char buf[65536];
    std::map<uint32_t, CString> movedFrom;  // folders moved away, by cookie, until paired
    bool overflow = false;
    bool rootGone = false;
    while (!rootGone) {
        ssize_t n = read(w.fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) {
            overflow = true;  // a read error: start afresh
            break;
        }
        for (char* p = buf; p < buf + n && !rootGone;) {
            auto* ev = reinterpret_cast<struct inotify_event*>(p);
            p += sizeof(struct inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            auto it = w.folders.find(ev->wd);
            if (it == w.folders.end()) continue;  // a watch already dropped
            if (ev->wd == w.rootWd &&
                (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
                // IN_UNMOUNT and IN_IGNORED arrive without being asked for in kEvents. What is
                // left in the buffer is dropped, which the rescan requested below makes up for.
                rootGone = true;
                break;
            }
            if (ev->mask & IN_IGNORED) {
                ForgetFolder(w, ev->wd);
                continue;
            }
            if (ev->len == 0) continue;  // events of a sub-folder itself come from its parent
            bool movedAway = false;  // inside a folder that left the tree in this batch
            // Until a move is paired, paths below the old name are stale, so events from there are
            // not reported.
            for (const auto& m : movedFrom)
                movedAway = movedAway || IsAtOrBelow(it->second.rel, m.second);
            if (movedAway) continue;
            const CString rel = Join(it->second.rel, ev->name);
            const bool isDir = (ev->mask & IN_ISDIR) != 0;
            if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
                out.push_back({rel, Add});
                auto from = movedFrom.end();
                // Both halves of a rename carry the same cookie and are reported as Delete and
                // Add; only folders are looked up, since only they have watches to carry over.
                if ((ev->mask & IN_MOVED_TO) && isDir) from = movedFrom.find(ev->cookie);
                // Renaming "a" to "b" turns the stored "a/x" into "b" plus "/x", that is "b/x";
                // "a" itself becomes "b". The files below are not reported again.
                if (from != movedFrom.end()) {
                    // Renamed inside the watch: the folders below keep their watches.
                    for (auto& f : w.folders)
                        if (IsAtOrBelow(f.second.rel, from->second))
                            f.second.rel = rel + f.second.rel.substr(from->second.size());
                    // Without this the clean-up after the loop would take the move for one out of
                    // the tree.
                    movedFrom.erase(from);
                } else if (isDir) {
                    // New, or moved in from outside: entries may already exist inside and have
                    // raised no event here, so the walk reports them through out. With rel not
                    // empty and starting false it throws neither of its exceptions.
                    AddFolderTree(w, rel, false, &out, rescan);
                }
            } else if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) {
                out.push_back({rel, Delete});
                if ((ev->mask & IN_MOVED_FROM) && isDir) movedFrom[ev->cookie] = rel;
            } else if (ev->mask & IN_MODIFY) {
                out.push_back({rel, Modified});
            }
        }
    }
    // Folders moved out of the watched tree take their watches with them.
    for (const auto& m : movedFrom) {
        // Collected first because ForgetFolder erases from the map being walked.
        std::vector<int> gone;
        for (const auto& f : w.folders)
            if (IsAtOrBelow(f.second.rel, m.second)) gone.push_back(f.first);
        for (int wd : gone) {
            // A watch follows the folder, not its path, and would go on reporting under the old
            // name. The IN_IGNORED this queues is dropped at the next read, its number being
            // unknown by then.
            inotify_rm_watch(w.fd.Get(), wd);
            ForgetFolder(w, wd);
        }
    }
    if (rootGone) {
        LoseRoot(w);
        rescan = true;
    } else if (overflow) {
        rescan = true;
        // A failed rebuild is treated like a lost root, so each later Update tries again as long
        // as the folder exists.
        if (!Rebuild(w, rescan)) LoseRoot(w);
    }
}

}  // namespace

FileWatcherInotify::SystemCalls FileWatcherInotify::SetSystemCallsForTesting(
    const SystemCalls& calls) {
    SystemCalls previous = g_calls;
    g_calls = calls;
    return previous;
}

FileWatcherInotify::SystemCalls FileWatcherInotify::DefaultSystemCalls() {
    return {DefaultInit, DefaultAddWatch};
}

FileWatcherInotify::FileWatcherInotify() = default;

FileWatcherInotify::~FileWatcherInotify() {
    for (auto& w : watches) w.second->stopping = true;
    watches.clear();
}

WatchID FileWatcherInotify::WatchDirectory(const CString& directory,
                                           std::shared_ptr<FileWatchListener> listener) {
    const WatchID id = ++lastWatchId;
    auto w = std::make_unique<DirectoryWatch>();
    w->id = id;
    w->directory = directory;
    w->listener = std::move(listener);
    w->fd.Reset(g_calls.init(IN_NONBLOCK | IN_CLOEXEC));
    if (!w->fd) {
        if (errno == EMFILE) throw LimitException("max_user_instances");
        throw FileNotFoundException(directory);
    }
    bool rescan = false;
    AddFolderTree(*w, "", true, nullptr, rescan);  // throws; the descriptor goes with w
    // Registered only after the whole walk succeeded, so a throw leaves no half-started watch
    // behind.
    watches[id] = std::move(w);
    return id;
}

void FileWatcherInotify::UnwatchById(WatchID watchid) {
    auto it = watches.find(watchid);
    if (it == watches.end()) return;
    it->second->stopping = true;
    watches.erase(it);
}

void FileWatcherInotify::UnwatchDirectory(const CString& directory) {
    for (auto& w : watches) {
        if (w.second->directory == directory) {
            // The erase invalidates the loop's iterator, so the return must follow at once.
            UnwatchById(w.first);
            return;
        }
    }
}

void FileWatcherInotify::Update() {
    // The ids are copied because listeners may open or close watches during the calls; one opened
    // meanwhile waits for the next Update.
    std::vector<WatchID> ids;
    for (const auto& w : watches) ids.push_back(w.first);
    for (WatchID id : ids) {
        auto it = watches.find(id);
        if (it == watches.end()) continue;
        DirectoryWatch& w = *it->second;
        std::vector<Pending> out;
        bool rescan = false;
        if (w.rootLost) {
            struct stat st;
            if (stat(w.directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                if (Rebuild(w, rescan)) {
                    w.rootLost = false;
                    // Events between the loss and the return were not seen, so the listener has to
                    // look at everything.
                    rescan = true;
                } else {
                    LoseRoot(w);
                }
            }
        } else {
            Drain(w, out, rescan);
        }
        // The listener may close watches (this one too) while it is called.
        std::shared_ptr<FileWatchListener> listener = w.listener;
        // Copied along with the listener, because w dangles once a call has closed this watch.
        const CString directory = w.directory;
        for (const Pending& p : out) {
            auto again = watches.find(id);
            if (again == watches.end() || again->second->stopping) break;
            DispatchAction(again->second.get(), p.name, p.action);
        }
        // The rescan comes after the single actions, and not at all when one of them closed the
        // watch.
        if (rescan && watches.count(id) && listener) listener->OnRescan(id, directory);
    }
}

void FileWatcherInotify::DispatchAction(DirectoryWatch* watch, const CString& filename,
                                        int action) {
    if (action != Add && action != Delete && action != Modified) return;
    if (watch->listener) watch->listener->OnFileAction(watch->id, watch->directory, filename, action);
}

size_t FileWatcherInotify::FolderWatchCount() const {
    size_t n = 0;
    for (const auto& w : watches) n += w.second->folders.size();
    return n;
}

}  // namespace FW

#include "app/operations/GioEditLauncher.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/Process.h"
#include "platform/ProcessHolders.h"
#include "platform/ProcessTable.h"

namespace Tresora::Operations {
namespace {

CString FolderOf(const CString& path) {
    size_t slash = path.find_last_of('/');
    return slash == CString::npos ? CString(".") : path.substr(0, slash);
}

CString LeafName(const CString& path) {
    size_t slash = path.find_last_of('/');
    return slash == CString::npos ? path : path.substr(slash + 1);
}

bool MatchesAny(const char* name, std::initializer_list<const char*> patterns) {
    for (const char* p : patterns)
        if (::fnmatch(p, name, FNM_PERIOD) == 0) return true;
    return false;
}

std::vector<CString> NamesBeside(const CString& document) {
    std::vector<CString> out;
    CString leaf = LeafName(document);
    if (DIR* d = ::opendir(FolderOf(document).c_str())) {
        while (dirent* e = ::readdir(d)) {
            CString n = e->d_name;
            if (n != "." && n != ".." && n != leaf) out.push_back(n);
        }
        ::closedir(d);
    }
    return out;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

volatile sig_atomic_t g_endRequested = 0;

void OnEndSignal(int) { g_endRequested = 1; }

void OnLaunched(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<pid_t*>(data) = pid; }

// Adds to tracked every process of the table whose parent is tracked, and (adopt) every child
// of this process that is not in before: a descendant handed to this process when its parent
// ended.
void TrackDescendants(const std::vector<Tresora::Platform::ProcessEntry>& table,
                      std::set<pid_t>& tracked, const std::set<pid_t>* adoptUnless) {
    const pid_t self = ::getpid();
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& e : table)
            if (!tracked.count(e.pid) &&
                (tracked.count(e.parent) ||
                 (adoptUnless && e.parent == self && !adoptUnless->count(e.pid)))) {
                tracked.insert(e.pid);
                grew = true;
            }
    }
}

// Processes of ended waits that still run: followed, with their descendants, until they end,
// and reaped when they end as children of this process. Nothing else is ever reaped here.
// Never destroyed: the follower may still run while the program exits.
struct Leftovers {
    std::mutex mutex;
    std::set<pid_t> pids;
    bool following = false;
};
Leftovers& TheLeftovers() {
    static Leftovers* leftovers = new Leftovers;
    return *leftovers;
}

void FollowLeftovers() {
    Leftovers& l = TheLeftovers();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(l.mutex);
        const pid_t self = ::getpid();
        auto table = Tresora::Platform::ReadProcessTable();
        TrackDescendants(table, l.pids, nullptr);
        std::set<pid_t> still;
        for (const auto& e : table) {
            if (!l.pids.count(e.pid)) continue;
            if (e.zombie && e.parent == self && ::waitpid(e.pid, nullptr, WNOHANG) == e.pid)
                continue;
            still.insert(e.pid);
        }
        l.pids.swap(still);
        if (l.pids.empty()) {
            l.following = false;
            return;
        }
    }
}

void HandOverLeftovers(const std::set<pid_t>& pids) {
    if (pids.empty()) return;
    Leftovers& l = TheLeftovers();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.pids.insert(pids.begin(), pids.end());
    if (l.following) return;
    try {
        std::thread(FollowLeftovers).detach();
        l.following = true;
    } catch (const std::system_error&) {
        // No thread: they stay until this process ends, as before.
    }
}

}  // namespace

std::vector<ProgramEntry> GioEditLauncher::ProgramsForType(const CString& contentType) {
    std::vector<ProgramEntry> out;
    std::set<CString> seen;
    GList* all = g_app_info_get_all_for_type(contentType.c_str());
    for (GList* l = all; l; l = l->next) {
        GAppInfo* app = G_APP_INFO(l->data);
        const char* id = g_app_info_get_id(app);
        if (!id || !g_app_info_should_show(app) || !seen.insert(id).second) continue;
        const char* name = g_app_info_get_name(app);
        out.push_back({id, name ? name : id});
    }
    g_list_free_full(all, g_object_unref);
    std::stable_sort(out.begin(), out.end(), [](const ProgramEntry& a, const ProgramEntry& b) {
        return g_utf8_collate(a.name.c_str(), b.name.c_str()) < 0;
    });
    return out;
}

void GioEditLauncher::InstallEndSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
}

void GioEditLauncher::RequestEnd() { g_endRequested = 1; }

bool GioEditLauncher::EndRequested() { return g_endRequested != 0; }

void GioEditLauncher::ClearEndRequest() { g_endRequested = 0; }

CString GioEditLauncher::ContentTypeOf(const CString& path) {
    unsigned char buf[4096];
    size_t got = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        got = n > 0 ? size_t(n) : 0;
        ::close(fd);
    }
    gchar* type = g_content_type_guess(LeafName(path).c_str(), got ? buf : nullptr, got, nullptr);
    CString out = type ? type : "application/octet-stream";
    g_free(type);
    return out;
}

bool GioEditLauncher::IsHeld(const CString& document) {
    struct stat st {};
    if (::lstat(document.c_str(), &st) != 0) return true;  // missing mid-save
    for (const CString& n : NamesBeside(document))
        if (MatchesAny(n.c_str(), {".~lock.*#", ".*.sw?", ".#*", "#*#"})) return true;
    return Tresora::Platform::FolderInUseByOthers(FolderOf(document));
}

bool GioEditLauncher::OnlyBackupsBeside(const CString& document) {
    for (const CString& n : NamesBeside(document))
        if (::fnmatch("*.tmp", n.c_str(), 0) != 0 && ::fnmatch("*.bak", n.c_str(), 0) != 0 &&
            ::fnmatch("~*.*", n.c_str(), 0) != 0 && ::fnmatch("*~", n.c_str(), 0) != 0)
            return false;
    return true;
}

pid_t GioEditLauncher::Launch(const CString& path, const CString& name, bool& launched) {
    launched = false;
    pid_t pid = -1;
    CString type = ContentTypeOf(path);
    GAppInfo* app = g_app_info_get_default_for_type(type.c_str(), FALSE);
    if (!app && chooseProgram) {
        ProgramChoice choice = chooseProgram(type);
        if (choice.Empty()) return -1;  // the user chose nothing: nothing is started
        if (!choice.desktopId.empty()) {
            app = G_APP_INFO(g_desktop_app_info_new(choice.desktopId.c_str()));
        } else {
            // The document is added as the program's one argument ("%f").
            gchar* quoted = g_shell_quote(choice.program.c_str());
            app = g_app_info_create_from_commandline(quoted, nullptr, G_APP_INFO_CREATE_NONE,
                                                     nullptr);
            g_free(quoted);
        }
    }
    if (app && G_IS_DESKTOP_APP_INFO(app)) {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        GList* uris = g_list_append(nullptr, uri);
        int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        GError* error = nullptr;
        launched = g_desktop_app_info_launch_uris_as_manager_with_fds(
            G_DESKTOP_APP_INFO(app), uris, nullptr,
            GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr, nullptr,
            OnLaunched, &pid, devNull, -1, -1, &error);
        if (error) g_error_free(error);
        if (devNull >= 0) ::close(devNull);
        g_list_free(uris);
        g_free(uri);
    }
    if (app) g_object_unref(app);
    if (launched) return pid;
    // No program, or it would not start: the desktop's own opener, followed as well.
    Tresora::Platform::CProcess opener;
    if (opener.Start({"xdg-open", path})) {
        launched = true;
        pid = opener.Pid();
        opener.Detach();
        return -pid;  // reaped by the process helper, not by the follower
    }
    (void)name;
    return -1;
}

void GioEditLauncher::LaunchAndWait(const CString& path, const CString& name) {
    static bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)subreaper;
    // Taken before the launch: a program may hand a child over before Follow first looks.
    std::set<pid_t> before;
    for (const auto& e : Tresora::Platform::ReadProcessTable())
        if (e.parent == ::getpid()) before.insert(e.pid);
    bool launched = false;
    pid_t pid = Launch(path, name, launched);
    m_childrenBefore = &before;
    Follow(pid, path);
    m_childrenBefore = nullptr;
}

void GioEditLauncher::Follow(pid_t root, const CString& document) {
    // A negative root is followed but reaped elsewhere.
    bool reapRoot = root > 0;
    pid_t rootPid = root < 0 && root != -1 ? -root : root;
    const pid_t self = ::getpid();
    std::set<pid_t> before;  // children this process had before the launch
    if (m_childrenBefore)
        before = *m_childrenBefore;
    else
        for (const auto& e : Tresora::Platform::ReadProcessTable())
            if (e.parent == self && e.pid != rootPid) before.insert(e.pid);

    Tresora::Platform::FolderWatch watch;
    watch.Start(FolderOf(document));
    std::set<pid_t> tracked;
    if (rootPid > 0) tracked.insert(rootPid);
    std::set<pid_t> running = tracked;  // tracked and not reaped at the last look
    int64_t start = NowMs();
    EditDoneDetector detector(rootPid > 0, start, timings);
    bool manualTold = false;
    while (!g_endRequested) {
        if (wait)
            wait(timings.poll);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(timings.poll));
        // Processes first, then events: events read now may belong to processes seen ending.
        // /proc is read one process at a time, so a look can miss a child forked while it
        // ran; before calling them all ended, a second look must agree.
        bool alive = false;
        for (int look = 0; look < 2 && !alive; ++look) {
            if (look == 1 && tracked.empty()) break;
            auto table = Tresora::Platform::ReadProcessTable();
            TrackDescendants(table, tracked, &before);
            running.clear();
            for (const auto& e : table) {
                if (!tracked.count(e.pid)) continue;
                bool ours = e.parent == self && (e.pid != rootPid || reapRoot);
                if (e.zombie && ours && ::waitpid(e.pid, nullptr, WNOHANG) == e.pid) continue;
                running.insert(e.pid);
                if (!e.zombie) alive = true;
            }
        }
        DoneObservation o;
        o.trackedAlive = alive;
        watch.Drain(LeafName(document), o.opened, o.activity);
        o.held = IsHeld(document);
        o.onlyBackupsBeside = OnlyBackupsBeside(document);
        auto state = detector.Observe(NowMs(), o);
        if (state == EditDoneDetector::State::Manual && !manualTold) {
            manualTold = true;
            if (onManual) onManual();
        }
        if (state == EditDoneDetector::State::Done) break;
        if (finishRequested && finishRequested(detector.HeldNow())) break;
    }
    // What still runs is no longer waited for, but is still reaped when it ends.
    if (!reapRoot) running.erase(rootPid);
    HandOverLeftovers(running);
}

}  // namespace Tresora::Operations

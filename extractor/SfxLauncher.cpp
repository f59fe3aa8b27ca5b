// Extractor: the first stage of every self-extracting file. It needs nothing but the C library,
// so it starts on any desktop, and checks what the wizard needs of the system before anything
// of the wizard loads: a display, the C library's version, the C++ runtime and GTK 3. Where
// something is missing it says what and what to install, on the terminal and in a desktop
// notification. Then it unpacks its bundle (the libraries a desktop does not have, and the
// wizard) into a fresh private folder, loads them from there by full path, removes the folder
// and runs the wizard in this process, whose own file is the self-extracting file.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gnu/libc-version.h>
#include <lzma.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/sfx/SelfExtractor.h"
#include "extractor/SfxBundle.h"
#include "platform/FdIo.h"
#include "platform/File.h"
#include "platform/PathParts.h"
#include "platform/Random.h"
#include "platform/RuntimeFolder.h"
#include "platform/Secret.h"
#include "platform/UniqueFd.h"

using Tresora::Utils::SfxBundleRecord;
using Tresora::Utils::SfxPayloadFile;
using Tresora::Utils::SfxPayloadKind;
using Tresora::Platform::UniqueDir;
using Tresora::Platform::UniqueFd;

extern char** environ;

// Filled in by the packer when it appends the bundle (see SfxBundle.h).
extern "C" {
__attribute__((used)) SfxBundleRecord tresora_sfx_bundle_record = {
    {'T', '2', 'S', 'F', 'X', '-', 'B', 'U', 'N', 'D', 'L', 'E', '-', 'R', 'E', 'C'}, 0, 0, 0, 0, 0, {}, {}, {}};
}

namespace {

const char kInstallGtk[] =
    "Install GTK 3: \"sudo apt install libgtk-3-0\" on Debian and Ubuntu, \"sudo dnf install "
    "gtk3\" on Fedora, \"sudo zypper install libgtk-3-0\" on openSUSE.";

// The record as the packer left it in this file (never folded to its initial value).
SfxBundleRecord Record() {
    const void* p = &tresora_sfx_bundle_record;
    __asm__ volatile("" : "+r"(p));
    SfxBundleRecord r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

// A desktop notification through the session's notification service: over D-Bus with GIO when
// GLib is there, else with notify-send when it is installed. Silent where neither works.
void NotifyDesktop(const CString& summary, const CString& body) {
    if (void* gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL)) {
        using BusGet = void* (*)(int, void*, void**);
        using NewStrv = void* (*)(const char* const*, long);
        using NewArray = void* (*)(const char*, void**, unsigned long);
        using NewTuple = void* (*)(const char*, ...);
        using Call = void* (*)(void*, const char*, const char*, const char*, const char*, void*,
                               const void*, int, int, void*, void**);
        using Unref = void (*)(void*);
        auto busGet = reinterpret_cast<BusGet>(dlsym(gio, "g_bus_get_sync"));
        auto newStrv = reinterpret_cast<NewStrv>(dlsym(gio, "g_variant_new_strv"));
        auto newArray = reinterpret_cast<NewArray>(dlsym(gio, "g_variant_new_array"));
        auto newTuple = reinterpret_cast<NewTuple>(dlsym(gio, "g_variant_new"));
        auto call = reinterpret_cast<Call>(dlsym(gio, "g_dbus_connection_call_sync"));
        auto variantUnref = reinterpret_cast<Unref>(dlsym(gio, "g_variant_unref"));
        auto objectUnref = reinterpret_cast<Unref>(dlsym(gio, "g_object_unref"));
        auto errorFree = reinterpret_cast<Unref>(dlsym(gio, "g_error_free"));
        if (busGet && newStrv && newArray && newTuple && call && variantUnref && objectUnref &&
            errorFree) {
            void* error = nullptr;
            void* bus = busGet(2 /* G_BUS_TYPE_SESSION */, nullptr, &error);
            if (bus) {
                void* params = newTuple("(susss@as@a{sv}i)", "Tresora 2 Professional", 0u,
                                        "dialog-error", summary.c_str(), body.c_str(),
                                        newStrv(nullptr, 0), newArray("{sv}", nullptr, 0), -1);
                void* reply = call(bus, "org.freedesktop.Notifications",
                                   "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                   "Notify", params, nullptr, 0, 5000, nullptr, &error);
                objectUnref(bus);
                if (reply) {
                    variantUnref(reply);
                    return;
                }
            }
            if (error) errorFree(error);
        }
    }
    const char* argv[] = {"notify-send", "--icon=dialog-error", summary.c_str(), body.c_str(),
                          nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "notify-send", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// Says why the files cannot be extracted here: on the terminal, and on the desktop when
// notify is set.
int Refuse(const CString& program, const CString& text, bool notify = true) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
    if (notify) {
        NotifyDesktop("Cannot open " + Tresora::Platform::FileNameOf(program), text);
    }
    return 1;
}

// "2.34" against "2.36", part by part.
bool OlderVersion(const char* have, const char* need) {
    while (*have || *need) {
        char* end;
        const long a = std::strtol(have, &end, 10);
        have = *end == '.' ? end + 1 : end;
        const long b = std::strtol(need, &end, 10);
        need = *end == '.' ? end + 1 : end;
        if (a != b) return a < b;
    }
    return false;
}

// The bundle of this file, checked against its CRC-64 and unpacked; empty when it is missing,
// cut short or damaged.
std::vector<unsigned char> UnpackBundle(const SfxBundleRecord& record) {
    std::vector<unsigned char> bundle;
    {
        const UniqueFd fd(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
        struct stat st;
        if (!fd || ::fstat(fd.Get(), &st) != 0 || record.bundleOffset > uint64_t(st.st_size) ||
            record.bundleSize > uint64_t(st.st_size) - record.bundleOffset)
            return {};
        bundle.resize(size_t(record.bundleSize));
        if (!Tresora::Platform::ReadFullyAt(fd.Get(), record.bundleOffset, bundle.data(),
                                            bundle.size()))
            return {};
    }
    // The first stage needs nothing but the C library: the check is xz's own CRC-64, which
    // tells damage, the only thing a check here can tell (whoever can change the bundle can
    // change this program too).
    if (lzma_crc64(bundle.data(), bundle.size(), 0) != record.check) return {};
    std::vector<unsigned char> payload(size_t(record.payloadSize));
    uint64_t memoryLimit = UINT64_MAX;
    size_t in = 0, out = 0;
    if (lzma_stream_buffer_decode(&memoryLimit, 0, nullptr, bundle.data(), &in, bundle.size(),
                                  payload.data(), &out, payload.size()) != LZMA_OK ||
        in != bundle.size() || out != payload.size())
        return {};
    return payload;
}

// Removes the unpack folders in runtime that no run holds any more (one killed while it
// unpacked): a run holds a lock on its folder from its making to its removal.
void SweepStaleFolders(const CString& runtime) {
    const UniqueDir folder(::opendir(runtime.c_str()));
    if (!folder) return;
    const int root = ::dirfd(folder.get());
    while (const dirent* e = ::readdir(folder.get())) {
        if (std::strncmp(e->d_name, "Extractor-", 10) != 0) continue;
        const UniqueFd held(
            ::openat(root, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!held) continue;
        const int fd = held.Get();
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (const UniqueDir stale = Tresora::Platform::OpenDirOf(UniqueFd(::dup(fd))))
                while (const dirent* f = ::readdir(stale.get())) ::unlinkat(fd, f->d_name, 0);
            ::unlinkat(root, e->d_name, AT_REMOVEDIR);
        }
    }
}

// A fresh folder of this run's own inside the private runtime folder, removed with everything
// in it when the object ends.
class UnpackFolder {
public:
    ~UnpackFolder() {
        if (!m_fd) return;
        for (const CString& name : m_files) ::unlinkat(m_fd.Get(), name.c_str(), 0);
        m_fd.Reset();
        ::rmdir(m_path.c_str());
    }
    // False, with why, when the private runtime folder is refused or the folder cannot be made.
    bool Create(CString& why) {
        CString runtime;
        try {
            runtime = Tresora::Platform::PrivateRuntimeFolder();
        } catch (const CFileException& e) {
            why = "the private runtime folder " + e.m_strFileName +
                  " is not usable: it must be a real folder of your own that only you can open "
                  "(mode 0700). Remove or repair it, or set XDG_RUNTIME_DIR or TMPDIR to a folder "
                  "of your own.";
            return false;
        }
        SweepStaleFolders(runtime);
        struct stat st;
        for (int attempt = 0; attempt < 16 && !m_fd; ++attempt) {
            const CString path = runtime + "/Extractor-" + Tresora::Platform::RandomHex(16);
            if (::mkdir(path.c_str(), 0700) != 0) {
                if (errno == EEXIST) continue;
                break;
            }
            m_path = path;
            m_fd.Reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            // Another run's sweep may have taken it between its making and the lock.
            if (m_fd && (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0 ||
                         ::fstat(m_fd.Get(), &st) != 0 || st.st_nlink == 0))
                m_fd.Reset();
        }
        if (!m_fd || ::fstat(m_fd.Get(), &st) != 0 || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0) {
            why = "a private folder for its libraries cannot be made in " + runtime + ": " +
                  std::strerror(errno ? errno : EPERM) + ".";
            return false;
        }
        return true;
    }
    // Writes a fresh file of this folder; its full path, or empty when it cannot be written.
    CString Write(const SfxPayloadFile& file) {
        const CString name(file.name, file.nameLength);
        UniqueFd out(::openat(m_fd.Get(), name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0500));
        if (!out) return CString();
        m_files.push_back(name);
        const bool written = Tresora::Platform::WriteFully(out.Get(), file.data, size_t(file.size));
        if (!out.Close() || !written) return CString();
        return m_path + "/" + name;
    }

private:
    UniqueFd m_fd;
    CString m_path;
    std::vector<CString> m_files;
};

// The plain reason a library did not load, and what to do about it.
CString LoadFailure(const CString& error, const SfxBundleRecord& record) {
    if (error.find("GLIBCXX_") != CString::npos || error.find("CXXABI_") != CString::npos)
        return "the C++ runtime of this system (libstdc++) is older than the GLIBCXX_" +
               CString(record.glibcxx) + " these files need. Update the system (" + error + ").";
    if (error.find("GLIBC_") != CString::npos)
        return "the C library of this system is older than the glibc " + CString(record.glibc) +
               " these files need. Update the system (" + error + ").";
    return "a library it needs cannot be loaded: " + error;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the wizard, which runs in this process and asks for the password.
    Tresora::Platform::ForbidCoreDumps();
    CString program = CSelfExtractor::GetModulePath();
    if (program.empty()) program = argv[0];
    const SfxBundleRecord record = Record();
    if (!record.filled)
        return Refuse(program, "this program is the start of a self-extracting file; on its own "
                               "it has nothing to extract.", false);

    // The display, the C library and the C++ runtime, before anything loads.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return Refuse(program, "a graphical desktop is needed to extract these files; run it there.",
                      false);
    if (OlderVersion(gnu_get_libc_version(), record.glibc))
        return Refuse(program, "these files need the GNU C library (glibc) " + CString(record.glibc) +
                                   " or later; this system has " + gnu_get_libc_version() +
                                   ". Open the file on a newer system (Debian 12, Ubuntu 22.10, "
                                   "Fedora 37 or later).");
    if (!dlopen("libstdc++.so.6", RTLD_NOW | RTLD_GLOBAL))
        return Refuse(program, "the C++ runtime libstdc++.so.6 is missing. Install it: \"sudo apt "
                               "install libstdc++6\" on Debian and Ubuntu, \"sudo dnf install "
                               "libstdc++\" on Fedora.");

    int (*wizard)(int, char**) = nullptr;
    {
        const std::vector<unsigned char> payload = UnpackBundle(record);
        if (payload.empty())
            return Refuse(program, "this self-extracting file is damaged or incomplete: its "
                                   "built-in program does not match its checksum. Nothing was "
                                   "extracted; ask the sender for a new copy.");
        UnpackFolder folder;
        CString why;
        if (!folder.Create(why)) return Refuse(program, why);
        bool gtkChecked = false;
        size_t pos = 0;
        while (pos < payload.size()) {
            SfxPayloadFile file;
            if (!Tresora::Utils::NextSfxPayloadFile(payload.data(), payload.size(), pos, file))
                return Refuse(program, "this self-extracting file is damaged: its built-in program "
                                       "cannot be read. Nothing was extracted.");
            if (file.kind != SfxPayloadKind::Library && !gtkChecked) {
                // GTK's own needs that travel in the bundle are loaded by now.
                if (!dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_GLOBAL))
                    return Refuse(program, "GTK 3 is missing (" + CString(dlerror()) + "). " +
                                               kInstallGtk);
                gtkChecked = true;
            }
            const CString path = folder.Write(file);
            if (path.empty())
                return Refuse(program, "its libraries cannot be unpacked into the private runtime "
                                       "folder (" + CString(std::strerror(errno)) + ").");
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
            if (!handle) return Refuse(program, LoadFailure(dlerror(), record));
            if (file.kind == SfxPayloadKind::Program)
                wizard = reinterpret_cast<int (*)(int, char**)>(
                    dlsym(handle, Tresora::Utils::kSfxEntryPoint));
        }
        if (!wizard)
            return Refuse(program, "this self-extracting file is damaged: its built-in program "
                                   "has no wizard. Nothing was extracted.");
    }  // everything is loaded: the unpacked files and the unpacked bundle go
    return wizard(argc, argv);
}

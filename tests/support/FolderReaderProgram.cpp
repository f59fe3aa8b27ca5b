// A program that reads the files of a folder the way a file manager showing the folder does
// (Nautilus and Nemo open every new name to learn its type): it watches the folder with
// inotify and opens each name created or moved into it for reading, reads its first bytes and
// closes it, one after another, each open waiting as long as the system makes it wait.
//
//   tresora_folder_reader <folder>       prints "watching" once it watches the folder
//   tresora_folder_reader --hold <file>  opens the file for reading, prints "holding" and
//                                        keeps it open
//
// Either way it ends when its standard input ends, printing "opened <n>": how many opens
// succeeded.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace {

bool InputEnded() {
    char buf[64];
    return ::read(STDIN_FILENO, buf, sizeof buf) <= 0;
}

int Watch(const std::string& folder) {
    const int watcher = ::inotify_init1(IN_CLOEXEC);
    if (watcher < 0 || ::inotify_add_watch(watcher, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        perror("inotify");
        return 1;
    }
    printf("watching\n");
    fflush(stdout);
    long opened = 0;
    alignas(inotify_event) char events[64 * 1024];
    for (;;) {
        pollfd fds[2] = {{watcher, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if ((fds[1].revents & (POLLIN | POLLHUP)) && InputEnded()) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const ssize_t n = ::read(watcher, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->len == 0 || (e->mask & IN_ISDIR)) continue;
            const int fd = ::open((folder + "/" + e->name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            char head[4096];
            (void)!::read(fd, head, sizeof head);
            ::close(fd);
            ++opened;
        }
    }
    printf("opened %ld\n", opened);
    return 0;
}

int Hold(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        perror("open");
        return 1;
    }
    printf("holding\n");
    fflush(stdout);
    while (!InputEnded()) {
    }
    ::close(fd);
    printf("opened 1\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) return Watch(argv[1]);
    if (argc == 3 && strcmp(argv[1], "--hold") == 0) return Hold(argv[2]);
    fprintf(stderr, "usage: tresora_folder_reader <folder> | --hold <file>\n");
    return 2;
}

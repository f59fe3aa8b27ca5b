// cloud_probe: looks at the cloud-folder code from a shell (built with the tests, not
// installed).
//   cloud_probe detect              index<TAB>name<TAB>folder for providers 0 to 3 ("-": none)
//   cloud_probe watch DIR SECONDS   "ready", then action<TAB>name or "rescan" per change
//   cloud_probe branch DIR          builds a provider branch for DIR in a tree held in memory
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/cloud/DropBox.h"
#include "app/cloud/DropBoxBusiness.h"
#include "app/cloud/FileWatcherInotify.h"
#include "app/cloud/GoogleDrive.h"
#include "app/cloud/OneDrive.h"

int ProbeBranch(const char* dir);  // cloud_probe_branch.cpp

namespace {

int Detect() {
    std::unique_ptr<CloudBase> providers[4] = {std::make_unique<DropBox>(),
                                               std::make_unique<GoogleDrive>(),
                                               std::make_unique<OneDrive>(),
                                               std::make_unique<DropBoxBusiness>()};
    for (int i = 0; i < 4; ++i) {
        const bool found = providers[i]->Detect();
        printf("%d\t%s\t%s\n", i, providers[i]->GetName().c_str(),
               found ? providers[i]->GetFolder().c_str() : "-");
    }
    return 0;
}

class Printer : public FW::FileWatchListener {
public:
    void OnFileAction(FW::WatchID, const CString&, const CString& name, int action) override {
        printf("%d\t%s\n", action, name.c_str());
        fflush(stdout);
    }
    void OnRescan(FW::WatchID, const CString&) override {
        puts("rescan");
        fflush(stdout);
    }
};

double Now() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int Watch(const char* dir, double seconds) {
    FW::FileWatcher watcher;
    try {
        watcher.WatchDirectory(dir, std::make_shared<Printer>());
    } catch (const FW::Exception& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    puts("ready");
    fflush(stdout);
    auto* inotify = dynamic_cast<FW::FileWatcherInotify*>(watcher.Impl().get());
    if (inotify) fprintf(stderr, "watches %zu\n", inotify->FolderWatchCount());
    const double end = Now() + seconds;
    while (Now() < end) {
        watcher.Update();
        usleep(50 * 1000);
    }
    watcher.Update();
    return 0;
}

int Usage() {
    fputs("usage: cloud_probe detect | watch DIR SECONDS | branch DIR\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && CString(argv[1]) == "detect") return Detect();
    if (argc == 4 && CString(argv[1]) == "watch") return Watch(argv[2], atof(argv[3]));
    if (argc == 3 && CString(argv[1]) == "branch") return ProbeBranch(argv[2]);
    return Usage();
}

#pragma once
// The watcher on inotify: one inotify descriptor per watch and one inotify watch per folder
// below it. Folders are walked with lstat and no link below the watched folder is followed.
// New or moved-in folders get watches (and an "added" for each entry found inside them), a
// renamed folder keeps its watches, one moved out loses them.
#include <map>
#include <memory>

#include "app/cloud/FileWatcher.h"

namespace FW {

class FileWatcherInotify : public FileWatcherImpl {
public:
    // The system calls the watcher makes; tests replace them to inject failures.
    struct SystemCalls {
        int (*init)(int flags);
        int (*addWatch)(int fd, const char* path, uint32_t mask);
    };
    static SystemCalls SetSystemCallsForTesting(const SystemCalls& calls);
    static SystemCalls DefaultSystemCalls();

    FileWatcherInotify();
    ~FileWatcherInotify() override;

    WatchID WatchDirectory(const CString& directory,
                           std::shared_ptr<FileWatchListener> listener) override;
    void UnwatchById(WatchID watchid) override;
    void UnwatchDirectory(const CString& directory) override;
    void Update() override;
    void DispatchAction(DirectoryWatch* watch, const CString& filename, int action) override;

    // Folders watched by all watches (for measurements).
    size_t FolderWatchCount() const;

private:
    std::map<WatchID, std::unique_ptr<DirectoryWatch>> watches;
    WatchID lastWatchId = 0;
};

}  // namespace FW

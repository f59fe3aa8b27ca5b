#pragma once
// A directory watcher without threads of its own: changes below a watched folder are queued
// by the system and handed to the watch's listener, on the caller's thread, inside Update.
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/CString.h"

namespace FW {

using WatchID = uint32_t;

// Action codes handed to listeners.
enum Actions { Add = 1, Delete = 2, Modified = 4 };

// The text shown when a cloud folder cannot be watched.
inline constexpr const char* kWatcherStartFailedText =
    "Unable to start Cloud folder watcher, your Cloud folders will not be monitored in real-time.";

class Exception : public std::runtime_error {
public:
    explicit Exception(const CString& message) : std::runtime_error(message) {}
};

// The folder cannot be watched (missing, not a folder, unreadable).
class FileNotFoundException : public Exception {
public:
    explicit FileNotFoundException(const CString& folder)
        : Exception("File not found (" + folder + ")") {}
};

class FileWatchListener {
public:
    virtual ~FileWatchListener() = default;
    // One change: filename is relative to the watched folder ("sub/file", '/' between parts).
    virtual void OnFileAction(WatchID watchid, const CString& dir, const CString& filename,
                              int action) = 0;
    // Changes may have been missed (queue overflow, a read error, a folder that could not be
    // watched, the watched folder deleted or moved): the listener must look at the whole
    // folder again. The watch goes on.
    virtual void OnRescan(WatchID watchid, const CString& dir) = 0;
};

struct DirectoryWatch;

class FileWatcherImpl {
public:
    virtual ~FileWatcherImpl() = default;
    // Watches the folder and everything below it; the id of the new watch.
    virtual WatchID WatchDirectory(const CString& directory,
                                   std::shared_ptr<FileWatchListener> listener) = 0;
    virtual void UnwatchById(WatchID watchid) = 0;
    // Closes the first watch (lowest id) of exactly this folder text.
    virtual void UnwatchDirectory(const CString& directory) = 0;
    // Hands every queued change to its listener; returns when none is left.
    virtual void Update() = 0;
    virtual void DispatchAction(DirectoryWatch* watch, const CString& filename, int action) = 0;
};

class FileWatcher {
public:
    FileWatcher();
    virtual ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    const std::shared_ptr<FileWatcherImpl>& Impl() const { return impl; }
    WatchID WatchDirectory(const CString& directory, std::shared_ptr<FileWatchListener> listener) {
        return impl->WatchDirectory(directory, std::move(listener));
    }
    void UnwatchById(WatchID watchid) { impl->UnwatchById(watchid); }
    void UnwatchDirectory(const CString& directory) { impl->UnwatchDirectory(directory); }
    void Update() { impl->Update(); }

private:
    std::shared_ptr<FileWatcherImpl> impl;
};

}  // namespace FW

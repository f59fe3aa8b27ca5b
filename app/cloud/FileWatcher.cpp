/*
 * Binds the general FileWatcher to inotify, which its header leaves unnamed.
 */
#include "app/cloud/FileWatcher.h"

#include "app/cloud/FileWatcherInotify.h"

namespace FW {

FileWatcher::FileWatcher() : impl(std::make_shared<FileWatcherInotify>()) {}

FileWatcher::~FileWatcher() = default;

}  // namespace FW

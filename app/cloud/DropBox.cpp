/*
 * Hands each folder path found to Accept, and a path refused from info.json still leaves host.db
 * to be tried; IsEnabled reads the setting anew on each call.
 */
#include "app/cloud/DropBox.h"

#include "app/cloud/DropboxReaders.h"
#include "core/settings/RegistrySettings.h"

DropBox::DropBox() {
    excludedFolders = {".dropbox.cache"};
    excludedFiles = {"desktop.ini", ".dropbox", "thumbs.db", ".ds_store", ".dropbox.attr"};
}

bool DropBox::Detect() {
    CString candidate;
    if (ReadDropboxInfoPath("personal", candidate) && Accept(candidate)) return true;
    return ReadDropboxHostDb(candidate) && Accept(candidate);
}

bool DropBox::IsEnabled() const { return RegistrySettings::Instance().dropbox.read() != 0; }

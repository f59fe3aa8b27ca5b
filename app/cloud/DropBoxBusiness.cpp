/*
 * Offers one candidate folder to Accept, so a missing business path or a refused one ends
 * detection with false; IsEnabled reads a setting separate from the personal account's.
 */
#include "app/cloud/DropBoxBusiness.h"

#include "app/cloud/DropboxReaders.h"
#include "core/settings/RegistrySettings.h"

DropBoxBusiness::DropBoxBusiness() {
    excludedFolders = {".DropBox.cache"};
    excludedFiles = {"desktop.ini", ".DropBox", "thumbs.db", ".ds_store", ".DropBox.attr"};
}

bool DropBoxBusiness::Detect() {
    CString candidate;
    return ReadDropboxInfoPath("business", candidate) && Accept(candidate);
}

bool DropBoxBusiness::IsEnabled() const {
    return RegistrySettings::Instance().dropboxbusiness.read() != 0;
}

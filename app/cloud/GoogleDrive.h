#pragma once
// Google Drive has no Linux client: a sync_config.db copied from one (in the user's data home
// under Google/Drive) is read, else the folder named by the setting "googledrivefolder" (kept
// by rclone or another tool).
#include "app/cloud/CloudBase.h"

class GoogleDrive : public CloudBase {
public:
    // How long a read waits for a database another program holds locked.
    static constexpr int kBusyTimeoutMs = 200;

    GoogleDrive();
    bool Detect() override;
    CString GetGuid() const override { return "B9B4A936-B31A-4E5C-9AEA-F70E13105B3A"; }
    CString GetName() const override { return "Google Drive"; }
    int GetIcon() const override { return 124; }
    int GetHiddenFolderImage() const override { return 143; }
    int GetFolderImage() const override { return 142; }
    bool IsEnabled() const override;

    // The "local_sync_root_path" of the first settings database that opens, "\\?\" dropped
    // when present. False on any SQLite error (a locked database too) or a missing value.
    static bool ReadSyncRoot(CString& root);
};

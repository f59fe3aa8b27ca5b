#pragma once
// OneDrive: the sync_dir of the Linux client "onedrive" ($XDG_CONFIG_HOME/onedrive/config,
// ~/OneDrive when its folder exists without the key), else the folder named by the setting
// "onedrivefolder".
#include "app/cloud/CloudBase.h"

class OneDrive : public CloudBase {
public:
    OneDrive();
    bool Detect() override;
    CString GetGuid() const override { return "C3D0B23B-211F-4106-8EB4-D011B16A00D9"; }
    CString GetName() const override { return "OneDrive"; }
    int GetIcon() const override { return 121; }
    int GetHiddenFolderImage() const override { return 1; }
    int GetFolderImage() const override { return 1; }
    bool IsEnabled() const override;

    // The client's folder as its configuration names it; false when the client's
    // configuration folder does not exist.
    static bool ReadUserFolder(CString& userFolder);
};

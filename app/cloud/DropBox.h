/*
 * Gives CloudBase's virtual calls fixed answers for identity and images; only Detect and IsEnabled
 * look outside, at the client's files and the settings.
 */
#pragma once
// The Dropbox client, personal account: info.json "personal", else host.db.
#include "app/cloud/CloudBase.h"

class DropBox : public CloudBase {
public:
    DropBox();
    bool Detect() override;
    CString GetGuid() const override { return "6FF3993A-A006-4877-AA48-6822A5BB1175"; }
    CString GetName() const override { return "DropBox"; }
    int GetIcon() const override { return 123; }
    int GetHiddenFolderImage() const override { return 143; }
    int GetFolderImage() const override { return 142; }
    bool IsEnabled() const override;
};

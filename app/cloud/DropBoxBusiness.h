/*
 * Differs from the personal provider in GUID, name, setting and detection without a fallback; icon
 * and folder images are the same numbers, so they do not tell the two apart.
 */
#pragma once
// The Dropbox client, business account: info.json "business" only.
#include "app/cloud/CloudBase.h"

class DropBoxBusiness : public CloudBase {
public:
    DropBoxBusiness();
    bool Detect() override;
    CString GetGuid() const override { return "F79AD81C-EA93-4999-8B8D-1BB21C57E9A9"; }
    CString GetName() const override { return "DropBox Business"; }
    int GetIcon() const override { return 123; }
    int GetHiddenFolderImage() const override { return 143; }
    int GetFolderImage() const override { return 142; }
    bool IsEnabled() const override;
};

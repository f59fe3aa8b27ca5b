#pragma once
// A Dropbox client "installed" in the test's home: $HOME/.dropbox/info.json names a folder of
// the test. The provider settings are switched off again, and the client's file removed, when
// the object goes.
#include <filesystem>
#include <fstream>

#include "platform/CString.h"
#include "platform/XdgFolders.h"
#include "app/cloud/CloudPane.h"

namespace CloudPaneTest {

class DropboxHome {
public:
    explicit DropboxHome(const CString& folder) {
        std::filesystem::create_directories(folder.c_str());
        std::filesystem::create_directories(ClientFolder().c_str());
        std::ofstream(ClientFolder() + "/info.json")
            << "{\"personal\": {\"path\": \"" << folder << "\", \"host\": 1}}";
        for (int i = 0; i < 4; ++i) Tresora::UI::SetCloudProviderSetting(i, false);
    }
    ~DropboxHome() {
        for (int i = 0; i < 4; ++i) Tresora::UI::SetCloudProviderSetting(i, false);
        std::error_code ec;
        std::filesystem::remove_all(ClientFolder().c_str(), ec);
    }
    static CString ClientFolder() { return Tresora::Platform::HomeFolder() + "/.dropbox"; }
};

}  // namespace CloudPaneTest

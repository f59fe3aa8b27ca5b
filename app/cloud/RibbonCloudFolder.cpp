/*
 * Translates a ribbon number into a provider index, creates that provider and returns its folder
 * once its detection has succeeded.
 */
#include "app/cloud/RibbonCloudFolder.h"

#include <memory>

#include "app/cloud/CloudProviderManager.h"

CString RibbonCloudFolder(int ribbonProvider) {
    // The two orders differ: ribbon number 1 is DropBox Business, which has provider index 3 in
    // the manager.
    static const int kManagerIndex[4] = {CloudProviderManager::kDropBox,
                                         CloudProviderManager::kDropBoxBusiness,
                                         CloudProviderManager::kGoogleDrive,
                                         CloudProviderManager::kOneDrive};
    if (ribbonProvider < 0 || ribbonProvider >= 4) return CString();
    std::unique_ptr<CloudBase> found = CloudProviderManager::CreateProvider(kManagerIndex[ribbonProvider]);
    if (!found || !found->Detect()) return CString();
    return found->GetFolder();
}

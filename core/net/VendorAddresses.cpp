/*
 * Each call builds a temporary CRegString with an empty default and reads the settings store
 * again, so a changed address takes effect at once.
 */
#include "core/net/VendorAddresses.h"

#include "core/settings/CRegValueBase.h"

namespace Tresora::Utils {

namespace {
CString Read(const char* name) {
    CRegString value(CString("Software\\Tresora2Pro\\") + name, CString(), 1);
    return value.read();
}
}  // namespace

CString UpdateCheckAddress() { return Read("UpdateCheckUrl"); }
CString LatestVersionAddress() { return Read("LatestVersionUrl"); }
CString HelpSiteAddress() { return Read("HelpSiteUrl"); }

}  // namespace Tresora::Utils

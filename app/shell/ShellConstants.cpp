/*
 * Fetches the update address and builds file paths.
 */
#include "app/shell/ShellConstants.h"

#include "core/net/VendorAddresses.h"

namespace Tresora::Shell {

CString UpdateCheckUrl() { return Tresora::Utils::UpdateCheckAddress(); }

// With "b", both "/a" and "/a/" give "/a/b"; an empty folder gives just "b".
CString JoinPath(const CString& folder, const CString& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace Tresora::Shell

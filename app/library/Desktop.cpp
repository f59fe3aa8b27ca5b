/*
 * Starts xdg-open detached with the path as one argument, refusing empty paths.
 */
#include "app/library/Desktop.h"

#include "platform/Process.h"

namespace Tresora::UI {

bool XdgDesktop::OpenDefault(const CString& path) {
    if (path.empty()) return false;
    return Tresora::Platform::StartDetached({"xdg-open", path});
}

}  // namespace Tresora::UI

/*
 * Asks the X server's screen-saver extension how long the session has gone without input. The
 * constructor allocates the query buffer only on an X11 display that has the extension; otherwise
 * m_info stays null and queries answer 0.
 */
#include "app/library/ui/XIdleSource.h"

#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace Tresora::UI {

XIdleSource::XIdleSource() {
    wxDisplayInfo info = wxGetDisplayInfo();
    if (info.type != wxDisplayX11 || !info.dpy) return;
    auto* display = static_cast<Display*>(info.dpy);
    int eventBase = 0, errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) return;
    // Borrowed from wxWidgets, so the destructor frees only m_info.
    m_display = display;
    m_info = XScreenSaverAllocInfo();
}

XIdleSource::~XIdleSource() {
    if (m_info) XFree(m_info);
}

uint64_t XIdleSource::IdleMilliseconds() {
    if (!m_info) return 0;
    auto* info = static_cast<XScreenSaverInfo*>(m_info);
    if (!XScreenSaverQueryInfo(static_cast<Display*>(m_display),
                               DefaultRootWindow(static_cast<Display*>(m_display)), info))
        return 0;
    return info->idle;
}

}  // namespace Tresora::UI

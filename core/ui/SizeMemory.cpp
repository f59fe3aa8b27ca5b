/*
 * Reads and writes a window's outer size as two numbers in the settings, 0 standing for a value
 * that is not there.
 */
#include "core/ui/SizeMemory.h"

#include <wx/toplevel.h>

#include <algorithm>

#include "core/settings/CRegValueBase.h"

void RestoreWindowSize(wxTopLevelWindow& window, const CString& key) {
    const int cx = int(CRegDWORD(key + "\\CX", 0, 1).read());
    const int cy = int(CRegDWORD(key + "\\CY", 0, 1).read());
    if (cx == 0 || cy == 0) return;
    const wxSize minimum = window.GetMinSize();
    // A kept width of 300 under a minimum of 400 gives 400; an unset minimum is -1 and changes
    // nothing.
    window.SetSize(wxSize(std::max(cx, minimum.x), std::max(cy, minimum.y)));
}

bool SaveWindowSize(const wxTopLevelWindow& window, const CString& key) {
    const wxSize outer = window.GetSize();
    CRegDWORD cx(key + "\\CX", 0, 1);
    cx = unsigned(outer.x);
    CRegDWORD cy(key + "\\CY", 0, 1);
    cy = unsigned(outer.y);
    return cx.LastWriteSucceeded() && cy.LastWriteSucceeded();
}

#pragma once
// Where dragged rows may land: the library tree. The tree pane implements it; the view asks
// it what folder lies under a screen point and lets it mark the target while the drag moves.
#include <wx/gdicmn.h>

#include "platform/CString.h"

class wxWindow;

namespace Tresora::UI {

class FolderDropSite {
public:
    virtual ~FolderDropSite() = default;
    // The folder node under screenPoint: its key and whether it is a cloud node; false when
    // the point is over no node of the tree.
    virtual bool FolderAt(const wxPoint& screenPoint, CString& key, bool& cloud) = 0;
    // True when screenPoint lies over the tree at all.
    virtual bool Contains(const wxPoint& screenPoint) = 0;
    // Marks the node under screenPoint as the drop target (none: clears the mark).
    virtual void MarkTarget(const wxPoint* screenPoint) = 0;
};

}  // namespace Tresora::UI

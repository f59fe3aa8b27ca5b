#pragma once
// The members of the library tree pane that the main frame uses. The tree pane implements
// it; without one, the frame docks an empty stand-in.
#include "platform/CString.h"

namespace Tresora::Shell {

class LibraryPane {
public:
    virtual ~LibraryPane() = default;
    virtual void SaveTree() = 0;
    virtual void SetZoom(int zoom) = 0;
    virtual void RefreshCloudFolders(bool refresh) = 0;
    virtual void ShowCloudProviders() = 0;
    virtual CString GetCurrentFolder() const = 0;
    virtual bool IsCloudFolder(const CString& key) const = 0;
    // Whether the tree holds a folder with the key.
    virtual bool HasFolder(const CString& key) const = 0;
    // Relabels the folder's item with its count; returns its title (empty: no such item).
    virtual CString SetFolderCount(const CString& key, int count) = 0;
};

}  // namespace Tresora::Shell

#pragma once
// The library tree pane: a toolbar over a tree control that mirrors the TreePaneController's
// model. Only a left click on a node shows its folder; keys and double clicks do nothing; a
// right click selects the node and opens its menu; folders are dragged onto folders.
#include <functional>
#include <memory>

#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "app/library/Desktop.h"
#include "app/library/TreePaneController.h"
#include "app/library/ui/FolderDropSite.h"

class wxToolBar;

namespace Tresora::UI {

class LibraryFrame;

enum TreePaneIds {
    IdTree = 325,
    IdNewFolder = 1877,
    IdDeleteFolder = 1878,
    IdRenameFolder = 1879,
    IdAddFiles = 32791 - 16384,     // wx keeps window ids below 32767
    IdAddFolders = 32792 - 16384,
    IdCloudProviders = 32797 - 16384,
    IdCloudRefresh = 32798 - 16384,
    IdOpenLocation = 32800 - 16384,
};

// The images of the folder nodes for the DPI class (0: 16 x 19, 1: 20 x 23, 2: 20 x 20): 145
// of them, 0 Home, 2 Favourites, 3 Documents, 144 the "Cloud Providers" root.
wxImageList* CreateTreeImageList(int dpiClass);

// The tree control: generic, mirroring the model, drawing an index out of range as image 0.
class CViewTree : public wxTreeCtrl {
public:
    CViewTree(wxWindow* parent, TreePaneController& controller);
    // Rebuilds the items from the model: labels, images, expanded state, selection.
    void Mirror();
    FolderTreeModel::Item NodeOf(const wxTreeItemId& id) const;
    wxTreeItemId ItemOf(FolderTreeModel::Item node) const;

private:
    void AddNode(const wxTreeItemId& parent, FolderTreeModel::Item node);
    TreePaneController& m_controller;
    bool m_mirroring = false;
};

// Makes the pane's cloud side once the tree is loaded: pane is the window that owns its timer
// and dialog.
using TreePaneCloudMaker = std::function<std::unique_ptr<TreePaneCloud>(
    wxWindow* pane, TreePaneController& controller, TreePaneHost& host)>;

class ProjectView : public wxPanel, public TreePaneHost, public FolderDropSite {
public:
    // accountFolder holds the tree file; libraryView gives the active library view (or none);
    // makeCloud the cloud side (none: the cloud commands stay off).
    ProjectView(wxWindow* parent, const CString& accountFolder, Desktop& desktop,
                std::function<LibraryController*()> libraryView, LibraryFrame* frame,
                const TreePaneCloudMaker& makeCloud = {});
    ~ProjectView() override;

    TreePaneController& Controller() { return m_controller; }
    const TreePaneController& Controller() const { return m_controller; }
    CViewTree* Tree() const { return m_tree; }
    wxToolBar* ToolBar() const { return m_toolbar; }
    wxImageList* Images() const { return m_images.get(); }

    // TreePaneHost.
    bool AskFolder(bool rename, CString& name, int& image) override;
    LibraryController* LibraryView() override { return m_libraryView ? m_libraryView() : nullptr; }
    void StartBusy(const CString& label) override;
    void StopBusy() override;
    void PumpWaitingMessages() override;
    void TreeChanged() override;
    void LabelChanged(FolderTreeModel::Item item) override;

    // FolderDropSite: rows of the file list dragged onto the tree.
    bool FolderAt(const wxPoint& screenPoint, CString& key, bool& cloud) override;
    bool Contains(const wxPoint& screenPoint) override;
    void MarkTarget(const wxPoint* screenPoint) override;

    // Left click on a node (tree coordinates): selects it and shows its folder.
    void ClickAt(const wxPoint& point);
    // Right click: selects the node under point without showing it; returns the menu's id.
    int ContextAt(const wxPoint& point);
    void OpenLocation();
    // Rebuilds the tree's font: the dialog face, 16, 17 or 18 pixels by the DPI class, plus zoom.
    void SetZoom(int zoom);

    // The cloud side: watches, the cloud timer, the refresh and the provider dialog.
    void RefreshCloudFolders(bool existingOnly) {
        if (m_cloud) m_cloud->RefreshCloudFolders(existingOnly);
    }
    void OnCloudProviders() {
        if (m_cloud) m_cloud->OnCloudProviders();
    }
    void ShowCloudProviders() { OnCloudProviders(); }
    void OnCloudRefresh() { RefreshCloudFolders(false); }

private:
    void OnCommand(wxCommandEvent& event);
    void OnUpdate(wxUpdateUIEvent& event);

    TreePaneController m_controller;
    Desktop& m_desktop;
    std::function<LibraryController*()> m_libraryView;
    LibraryFrame* m_frame;
    std::unique_ptr<wxImageList> m_images;
    wxToolBar* m_toolbar = nullptr;
    CViewTree* m_tree = nullptr;
    wxTreeItemId m_dragged;
    std::unique_ptr<TreePaneCloud> m_cloud;
    wxTreeItemId m_dropMark;
};

}  // namespace Tresora::UI

#pragma once
// The library tree pane without its window: which folder commands are open, what they refuse,
// new, rename, delete and folder drops, the folder-tree file's load and saves, and the answers
// the main frame asks of the tree (title with count, cloud or not, folder current at load).
// The pane's window (ProjectView) mirrors the model and forwards what the user does.
#include "platform/CString.h"
#include "app/library/FolderTreeModel.h"

namespace Tresora::UI {

class LibraryController;

// What the pane asks of the windows around it.
class TreePaneHost {
public:
    virtual ~TreePaneHost() = default;
    // The folder dialog: new (rename false) or rename with name and image filled in. True on
    // OK, with name and image set to the user's choice.
    virtual bool AskFolder(bool rename, CString& name, int& image) = 0;
    // The library view when it is the main window's active view, else none.
    virtual LibraryController* LibraryView() = 0;
    // The main frame's busy display.
    virtual void StartBusy(const CString& label) = 0;
    virtual void StopBusy() = 0;
    // Lets the application handle the window messages that are waiting.
    virtual void PumpWaitingMessages() = 0;
    // The tree changed structure: the control mirrors the model again.
    virtual void TreeChanged() {}
    // One folder's label changed (its count): the control shows the model's new label.
    virtual void LabelChanged(FolderTreeModel::Item) {}
};

// The pane's cloud side: the watches of the cloud folders, the cloud timer, the refresh and the
// provider dialog. The cloud folders sit above the library, so the pane knows them only through
// this; the program hands in the implementation.
class TreePaneCloud {
public:
    virtual ~TreePaneCloud() = default;
    // A watch for each provider switched on, and the timer when any is on.
    virtual void StartCloudWatchers() = 0;
    // A refresh or the provider dialog is under way.
    virtual bool IsBusy() const = 0;
    // Reads the cloud folders again (only the branches already in the tree when existingOnly).
    virtual void RefreshCloudFolders(bool existingOnly) = 0;
    // The provider dialog and what the user changed in it.
    virtual void OnCloudProviders() = 0;
};

// Menus of the tree's context menu.
enum TreeMenu { MenuFolder = 371, MenuCloudFolder = 467, MenuCloudProviders = 468 };

class TreePaneController {
public:
    TreePaneController(CString treeFilePath, TreePaneHost& host);

    FolderTreeModel& Model() { return m_model; }
    const CString& TreeFilePath() const { return m_treeFilePath; }

    // Loads the tree file, or builds the default tree; at creation the file is written at once
    // and the view told which folder to show.
    void Load(bool atCreation);
    // Deletes every node and loads the tree file again.
    void ReloadTree() { Load(false); }
    // The key of the node that was current when the tree file was loaded.
    const CString& GetCurrentFolder() const { return m_currentFolderKey; }
    // Labels the key's node "title (count)" and returns its title ("" when no node has it).
    CString SetFolderCount(const CString& key, int count);
    bool IsCloudFolder(const CString& key) const;
    bool HasFolder(const CString& key) const { return m_model.FindItemByKey(key) != nullptr; }
    // 0: the view shows the folder; 1: the folder's entries leave the library. Nothing when
    // the library view is not the active view.
    void NotifyLibraryView(int code, const CString& key);

    // Command states.
    bool CanNewFolder() const;
    bool CanRenameOrDelete() const;
    // The context menu for the selected node.
    int ContextMenuFor() const;

    // Commands on the selected node.
    void NewFolder();
    void RenameFolder();
    void DeleteSelectedFolder();
    // Removes item with its sub-folders and their library entries; force skips the question
    // and the special-folder refusal.
    void DeleteFolder(FolderTreeModel::Item item, bool force);

    // A folder drag: a cloud node is never dragged.
    static bool CanDrag(FolderTreeModel::Item item);
    // Moves dragged below target when that is allowed; true when it moved.
    bool DropTreeItem(FolderTreeModel::Item dragged, FolderTreeModel::Item target);

    // Writes the tree file; a failure is reported once a session. Returns 0 or errno.
    int SaveTree();
    // The selected node's cloud folder ("" when none or shorter than 2 characters).
    CString SelectedCloudFolder() const;

private:
    static bool IsCloud(FolderTreeModel::Item item);
    static bool IsSpecial(FolderTreeModel::Item item);
    void Tell(const CString& text);

    FolderTreeModel m_model;
    CString m_treeFilePath;
    TreePaneHost& m_host;
    CString m_currentFolderKey;
    bool m_damageReported = false;
    bool m_saveFailureReported = false;
};

}  // namespace Tresora::UI

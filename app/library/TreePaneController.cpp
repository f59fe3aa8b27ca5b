/*
 * Carries out folder tree commands by changing the tree model, then has the host redraw, writes
 * the tree file and points the library view at the folder concerned. The host also supplies the
 * name dialog, the busy display and the library view, which may be null and is tested before use.
 * Menu commands act on the model's selected item, and cloud nodes refuse new subfolders, renaming
 * and dragging. Load and save failures are each reported once per controller, tracked by two
 * flags.
 */
#include "app/library/TreePaneController.h"

#include <errno.h>

#include <vector>

#include "platform/Prompt.h"
#include "app/library/LibraryBackup.h"
#include "app/library/LibraryController.h"

namespace Tresora::UI {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;
using Item = FolderTreeModel::Item;

namespace {

constexpr char kNoCloudAdd[] =
    "You cannot add folders to a cloud provider. To create a new cloud folder:\n\n1) Navigate "
    "to the correct location on your computer and create the new folder\n2) Click the cloud "
    "\xE2\x80\x98Refresh\xE2\x80\x99 button to update your library";
constexpr char kNoCloudRename[] =
    "You cannot rename cloud folder directly from your library. To rename a cloud folder:\n\n"
    "1) Navigate to the correct location on your computer and rename the folder\n2) Click the "
    "cloud \xE2\x80\x98Refresh\xE2\x80\x99 button to update your library";
constexpr char kNoCloudDelete[] =
    "You cannot delete cloud folders from your library. To delete a cloud folder:\n\n1) "
    "Navigate to the correct location on your computer and choose delete\n2) Click the cloud "
    "\xE2\x80\x98Refresh\xE2\x80\x99 button to update your library";
constexpr char kProvidersActive[] =
    "You cannot delete this folder whilst you have active cloud providers. To delete this "
    "folder first remove all Cloud Providers then try again.";

// Only the first "%s" is replaced and the inserted label is not scanned again, so a folder titled
// "%s" appears literally. Text without the marker comes back unchanged.
CString Replace(CString text, const CString& label) {
    auto at = text.find("%s");
    if (at != CString::npos) text.replace(at, 2, label);
    return text;
}

}  // namespace

TreePaneController::TreePaneController(CString treeFilePath, TreePaneHost& host)
    : m_treeFilePath(std::move(treeFilePath)), m_host(host) {}

bool TreePaneController::IsCloud(Item item) { return item && item->record.cloud != 0; }

bool TreePaneController::IsSpecial(Item item) {
    return item && LibraryController::IsSpecialFolderKey(item->record.key);
}

void TreePaneController::Tell(const CString& text) {
    ShowPrompt(text, kMessageTitle, PromptIcon::Information);
}

void TreePaneController::Load(bool atCreation) {
    TreeLoadResult result;
    Item selected = m_model.LoadTree(m_treeFilePath, &result);
    bool built = false;
    if (!selected && !m_model.IsEmpty()) {
        // Nodes but none marked current: keep them and make Documents (else the first root)
        // the current folder.
        selected = m_model.FindItemByKey(DocumentsFolderKey);
        if (!selected) selected = m_model.GetRootItem();
        m_model.SelectItem(selected);
    } else if (!selected) {
        // The load left no nodes at all, so the default tree stands in for it, even when the file
        // was unreadable; the error is still reported below.
        m_model.BuildDefaultTree();
        selected = m_model.GetSelectedItem();
        built = true;
    }
    m_currentFolderKey = selected ? selected->record.key : CString(DocumentsFolderKey);
    m_host.TreeChanged();

    // A later load with the same trouble stays silent once one message was shown, whichever of the
    // two it was.
    if (!m_damageReported) {
        CString text;
        if (result.status == TreeLoadResult::Status::Damaged)
            text = FolderTreeModel::DamagedMessage(result);
        else if (result.status == TreeLoadResult::Status::Unreadable)
            text = "The library's folder list \"" + m_treeFilePath + "\" could not be read:\n\n" +
                   FormatSystemError(result.error) +
                   "\n\nChanges to your folders will not be saved in this session.";
        if (!text.empty()) {
            m_damageReported = true;
            ShowPrompt(text, kMessageTitle, PromptIcon::Exclamation);
        }
    }
    // Only the load at creation writes the tree back, which puts a freshly built default tree on
    // disk. The view is directed to a folder here only for a built tree.
    if (atCreation) {
        SaveTree();
        if (built) NotifyLibraryView(0, m_currentFolderKey);
    }
}

// Returns the errno on every failure, although only the first one prompts.
int TreePaneController::SaveTree() {
    int err = m_model.SaveTree(m_treeFilePath);
    // ECANCELED: saving is blocked after an unreadable file, which was reported at the load.
    if (err != 0 && err != ECANCELED && !m_saveFailureReported) {
        m_saveFailureReported = true;
        ShowPrompt("The library's folder list could not be saved to \"" + m_treeFilePath +
                       "\":\n\n" + FormatSystemError(err),
                   kMessageTitle, PromptIcon::Exclamation);
    }
    return err;
}

CString TreePaneController::SetFolderCount(const CString& key, int count) {
    Item item = m_model.FindItemByKey(key);
    if (!item) return CString();
    // A copy is needed because SetItemCount can change the label in place; the host is told only
    // when the text really differs.
    const CString before = item->label;
    CString title = m_model.SetItemCount(key, count);
    if (item->label != before) m_host.LabelChanged(item);
    return title;
}

bool TreePaneController::IsCloudFolder(const CString& key) const {
    return IsCloud(m_model.FindItemByKey(key));
}

// Code 0 shows the folder in the view, code 1 removes its entries from the view's model, and other
// codes do nothing.
void TreePaneController::NotifyLibraryView(int code, const CString& key) {
    LibraryController* view = m_host.LibraryView();
    if (!view) return;
    if (code == 0)
        view->SelectFolder(key);
    else if (code == 1)
        view->Model().removeLibrary(key);
}

bool TreePaneController::CanNewFolder() const {
    Item item = m_model.GetSelectedItem();
    return item && !IsCloud(item);
}

bool TreePaneController::CanRenameOrDelete() const {
    Item item = m_model.GetSelectedItem();
    return item && !IsCloud(item) && !IsSpecial(item);
}

int TreePaneController::ContextMenuFor() const {
    Item item = m_model.GetSelectedItem();
    // IsCloud is false for null, so no selection gives the plain folder menu and item is non-null
    // on the next line.
    if (!IsCloud(item)) return MenuFolder;
    return item->record.key == CloudProvidersFolderKey ? MenuCloudProviders : MenuCloudFolder;
}

void TreePaneController::NewFolder() {
    Item parent = m_model.GetSelectedItem();
    if (!parent) return;
    if (IsCloud(parent)) {
        Tell(kNoCloudAdd);
        return;
    }
    CString name;
    int image = 1;
    if (!m_host.AskFolder(false, name, image)) return;
    Item added = m_model.InsertItem(LibraryTreeItem(image, name, 0, CString()), parent);
    // The parent is opened so that the new node shows, and its record is marked expanded before
    // SaveTree writes the tree.
    FolderTreeModel::Expand(parent, true);
    parent->record.expanded = 1;
    SaveTree();
    m_model.SelectItem(added);
    m_host.TreeChanged();
    NotifyLibraryView(0, added->record.key);
}

void TreePaneController::RenameFolder() {
    Item item = m_model.GetSelectedItem();
    if (!item) return;
    // This test comes first, so a node that is both special and cloud gets this message and not
    // the cloud one.
    if (IsSpecial(item)) {
        Tell("You can not rename this folder");
        return;
    }
    if (IsCloud(item)) {
        Tell(kNoCloudRename);
        return;
    }
    CString name = item->record.title;
    int image = item->record.image;
    if (!m_host.AskFolder(true, name, image)) return;
    // The title is cleaned before it is used, so that label and record receive the same text. The
    // label then holds the title alone until the view is asked to refresh the count at the end.
    name = FolderTreeModel::CleanTitle(name);
    FolderTreeModel::SetItemText(item, name);
    item->record.title = name;
    item->record.image = image;
    SaveTree();
    m_host.TreeChanged();
    if (LibraryController* view = m_host.LibraryView()) view->RefreshFolderCount(item->record.key);
}

// The cloud providers node can go only when it has no children; any other cloud node is refused.
// Special folders are turned away later, in DeleteFolder.
void TreePaneController::DeleteSelectedFolder() {
    Item item = m_model.GetSelectedItem();
    if (!item) return;
    if (!IsCloud(item)) {
        DeleteFolder(item, false);
    } else if (item->record.key != CloudProvidersFolderKey) {
        Tell(kNoCloudDelete);
    } else if (FolderTreeModel::GetFirstChild(item)) {
        Tell(kProvidersActive);
    } else {
        DeleteFolder(item, false);
    }
}

// With force, the special folder test, the question and the selection of a neighbour are all
// skipped.
void TreePaneController::DeleteFolder(Item item, bool force) {
    if (!item) return;
    if (IsSpecial(item) && !force) {
        Tell("You can not delete this folder");
        return;
    }
    std::vector<Item> nodes{item};
    CString question;
    if (FolderTreeModel::GetFirstChild(item)) {
        question = "Are you sure you would like to remove %s including all sub folders and all "
                   "associated files?";
        m_model.CollectDescendants(item, nodes);
    } else {
        question = "Are you sure you would like to remove %s and all associated files?";
    }
    // Nothing has changed up to here, so any answer but Yes leaves tree and library as they were.
    if (!force && ShowPrompt(Replace(question, FolderTreeModel::GetItemText(item)), kMessageTitle,
                             PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;

    // The neighbour must be found while item still exists. Of A, B and C, deleting B moves to C
    // and deleting C moves to B; an only child falls back to the Favourites key.
    Item sibling = m_model.GetNextSibling(item);
    if (!sibling) sibling = m_model.GetPrevSibling(item);
    CString siblingKey = sibling ? sibling->record.key : CString(FavouritesFolderKey);
    if (siblingKey.empty()) siblingKey = FavouritesFolderKey;

    std::vector<CString> keys;
    keys.reserve(nodes.size());
    for (Item node : nodes) keys.push_back(node->record.key);

    if (LibraryController* view = m_host.LibraryView()) {
        // The busy scope ends with this block, before the tree node is deleted and the list
        // refreshed.
        BusyScope busy(*view);
        m_host.StartBusy("Removing files\xE2\x80\xA6");
        // The whole sub-tree's entries leave the library in one walk of each list.
        view->Model().removeLibraries(keys);
        m_host.StopBusy();
    }
    m_model.DeleteItem(item);
    if (!force && sibling) m_model.SelectItem(sibling);
    m_host.TreeChanged();
    if (LibraryController* view = m_host.LibraryView()) {
        view->RefreshList();
        // The library is saved before the tree. If the program stopped between the two, the file
        // would still list an empty folder, not hold entries filed under a folder that is gone.
        view->SaveLibraryFile();
    }
    SaveTree();
    if (!force)
        NotifyLibraryView(0, siblingKey);
    else
        m_host.PumpWaitingMessages();
}

bool TreePaneController::CanDrag(Item item) { return item && !IsCloud(item); }

bool TreePaneController::DropTreeItem(Item dragged, Item target) {
    if (!CanDrag(dragged) || !target || IsCloud(target)) return false;
    // A drop on itself or on its present parent would change nothing. With C inside B inside A,
    // dropping C on B is refused here, while dropping it on A goes on to MoveItem, whose null
    // result also means no move.
    if (target == dragged || target == FolderTreeModel::GetParentItem(dragged)) return false;
    // The key is read before the move: the node is the same, but nothing after the move may
    // depend on that.
    CString key = dragged->record.key;
    Item moved = m_model.MoveItem(dragged, target);
    if (!moved) return false;
    m_model.ApplyExpandedState();
    m_model.SelectItem(moved);
    m_host.TreeChanged();
    NotifyLibraryView(0, key);
    SaveTree();
    return true;
}

CString TreePaneController::SelectedCloudFolder() const {
    Item item = m_model.GetSelectedItem();
    // A path under two characters counts as none: "/" gives an empty result, "/a" is returned.
    if (!item || item->record.cloudFolder.size() < 2) return CString();
    return item->record.cloudFolder;
}

}  // namespace Tresora::UI

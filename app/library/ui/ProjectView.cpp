/*
 * Shows the folder tree and turns toolbar, menu, mouse and drag events into calls on the
 * TreePaneController, which owns the model. The way back runs through the host methods:
 * TreeChanged rebuilds all items from the model, LabelChanged alters one text, and AskFolder opens
 * the folder dialog. Each item carries a pointer to its model node, so the view finds nodes from
 * items and keeps no second copy of the folders. Tree item ids last only until the next rebuild,
 * while the model's selection and expanded state outlive it and are restored from there.
 */
#include "app/library/ui/ProjectView.h"

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "core/progress/PumpWaitingMessages.h"
#include "app/library/LibraryController.h"
#include "app/library/LibraryFrame.h"
#include "app/library/LibraryStore.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/DialogHelpers.h"
#include "app/library/ui/FolderDialogs.h"
#include "app/library/ui/TreePaneResources.h"
#include "core/ui/UiResources.h"

namespace Tresora::UI {

using Item = FolderTreeModel::Item;

namespace {

constexpr int kImageCount = 145;

// Ties a tree item to its model node. The tree control deletes this object with its item; the node
// belongs to the model and is not freed here.
class NodeData : public wxTreeItemData {
public:
    explicit NodeData(Item node) : node(node) {}
    Item node;
};

// The theme's picture, drawn at the size the display needs (twice 16 where it draws each
// pixel as two).
wxBitmapBundle Art(const wxArtID& id) {
    return wxArtProvider::GetBitmapBundle(id, wxART_OTHER, wxSize(16, 16));
}

}  // namespace

// Cuts one horizontal strip of pictures into cells and returns a list that the caller owns. For
// DPI class 1, image 3 is the cell from x = 60 to 79 of the 20 pixel wide strip.
wxImageList* CreateTreeImageList(int dpiClass) {
    struct Strip {
        const char* name;
        int width, height;
    };
    constexpr Strip kStrips[] = {{"tree-16x19.png", 16, 19}, {"tree-20x23.png", 20, 23},
                                 {"tree-20x20.png", 20, 20}};
    // A class outside 0 to 2 takes the nearest strip: 5 gives the last, -1 the first.
    const Strip& strip = kStrips[std::clamp(dpiClass, 0, 2)];
    auto* list = new wxImageList(strip.width, strip.height, false, kImageCount);
    const wxImage all = BitmapFromPng(FindTreePaneResource(strip.name)).ConvertToImage();
    // The blank is made fully transparent by an alpha of 0 everywhere; InitAlpha must come first,
    // as GetAlpha has no buffer to fill before it.
    wxImage blank(strip.width, strip.height);
    blank.InitAlpha();
    std::fill_n(blank.GetAlpha(), strip.width * strip.height, 0);
    for (int i = 0; i < kImageCount; ++i) {
        // Every index has an image, whatever the strip holds.
        const wxRect cell(i * strip.width, 0, strip.width, strip.height);
        // A cell is used only when the strip loaded, has the expected height and reaches the
        // cell's last column. For image 3 at width 20 the strip must be at least 80 pixels wide.
        if (all.IsOk() && all.GetHeight() == strip.height && cell.GetRight() < all.GetWidth())
            list->Add(wxBitmap(all.GetSubImage(cell)));
        else
            list->Add(wxBitmap(blank));
    }
    return list;
}

CViewTree::CViewTree(wxWindow* parent, TreePaneController& controller)
    : wxTreeCtrl(parent, IdTree, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_NO_LINES | wxTR_HIDE_ROOT |
                     wxTR_FULL_ROW_HIGHLIGHT | wxTR_SINGLE | wxBORDER_NONE),
      m_controller(controller) {
    // Nothing drives the tree from the keyboard, and a double click neither expands nor
    // collapses a node.
    Bind(wxEVT_KEY_DOWN, [](wxKeyEvent&) {});
    // A handler that doesn't call Skip ends the event here, so the control's own handling never
    // sees it.
    Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
    Bind(wxEVT_TREE_KEY_DOWN, [](wxTreeEvent&) {});
    Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {});
    Bind(wxEVT_TREE_ITEM_ACTIVATED, [](wxTreeEvent&) {});
    // Carries the user's expanding and collapsing into the node and its record. While Mirror runs,
    // the same events come from the rebuild itself and must not be written back.
    auto expanded = [this](wxTreeEvent& e, bool state) {
        if (m_mirroring) return;
        if (Item node = NodeOf(e.GetItem())) {
            FolderTreeModel::Expand(node, state);
            node->record.expanded = state ? 1 : 0;
        }
    };
    Bind(wxEVT_TREE_ITEM_EXPANDED, [expanded](wxTreeEvent& e) { expanded(e, true); });
    Bind(wxEVT_TREE_ITEM_COLLAPSED, [expanded](wxTreeEvent& e) { expanded(e, false); });
    // Deleting items during a rebuild can move the selection too; without the test that would
    // overwrite the model's selection before Mirror reads it.
    Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
        if (!m_mirroring) m_controller.Model().SelectItem(NodeOf(e.GetItem()));
    });
}

// Gives null for an invalid id, such as a hit test on empty space, and for the hidden root, which
// is added without data.
Item CViewTree::NodeOf(const wxTreeItemId& id) const {
    if (!id.IsOk()) return nullptr;
    auto* data = static_cast<NodeData*>(GetItemData(id));
    return data ? data->node : nullptr;
}

// Searches the items with a stack of its own instead of recursion, at a cost that grows with the
// number of items. An invalid id means the node has no item. A null node would match the hidden
// root, which carries no node.
wxTreeItemId CViewTree::ItemOf(Item node) const {
    std::vector<wxTreeItemId> pending{GetRootItem()};
    while (!pending.empty()) {
        wxTreeItemId id = pending.back();
        pending.pop_back();
        if (NodeOf(id) == node) return id;
        wxTreeItemIdValue cookie;
        for (auto c = GetFirstChild(id, cookie); c.IsOk(); c = GetNextChild(id, cookie))
            pending.push_back(c);
    }
    return wxTreeItemId();
}

// Adds the node and then its whole subtree, parents before children.
void CViewTree::AddNode(const wxTreeItemId& parent, Item node) {
    int image = node->record.image;
    // An index outside the images draws the first; the record keeps its own value.
    if (image < 0 || image >= kImageCount) image = 0;
    wxTreeItemId id = AppendItem(parent, wxString::FromUTF8(node->label), image, image,
                                 new NodeData(node));
    for (const auto& child : node->children) AddNode(id, child.get());
    // Expanding waits until the children exist, because an item without children has nothing to
    // expand.
    if (node->expanded) Expand(id);
}

// Throws all items away and builds them again, so every wxTreeItemId held from before is stale
// afterwards. The flag covers the whole rebuild, and Freeze keeps the steps between from being
// painted.
void CViewTree::Mirror() {
    m_mirroring = true;
    Freeze();
    DeleteAllItems();
    wxTreeItemId root = AddRoot("");
    for (const auto& node : m_controller.Model().Roots()) AddNode(root, node.get());
    if (Item selected = m_controller.Model().GetSelectedItem()) {
        wxTreeItemId id = ItemOf(selected);
        if (id.IsOk()) SelectItem(id);
    }
    Thaw();
    m_mirroring = false;
}

// The controller receives this pane as its host before the tree exists, which is why TreeChanged
// and LabelChanged test m_tree. Loading comes near the end, when the controls are ready to show
// the result, and the cloud side follows the loaded tree.
ProjectView::ProjectView(wxWindow* parent, const CString& accountFolder, Desktop& desktop,
                         std::function<LibraryController*()> libraryView, LibraryFrame* frame,
                         const TreePaneCloudMaker& makeCloud)
    : wxPanel(parent, 57382 - 32768),
      m_controller(accountFolder + "/" + kTreeFileName, *this),
      m_desktop(desktop),
      m_libraryView(std::move(libraryView)),
      m_frame(frame),
      m_images(CreateTreeImageList(GetDpiClass())) {
    m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    m_toolbar->SetToolBitmapSize(wxSize(16, 16));
    m_toolbar->AddTool(IdNewFolder, "New", Art(wxART_NEW_DIR), "Add new folder to your library");
    m_toolbar->AddTool(IdRenameFolder, "Rename", Art(wxART_EDIT), "Rename the selected folder");
    m_toolbar->AddTool(IdDeleteFolder, "Delete", Art(wxART_DELETE),
                       "Remove selected folder and all its contents");
    m_toolbar->AddSeparator();
    m_toolbar->AddTool(IdCloudProviders, "Cloud", Art(wxART_HARDDISK),
                       "Add or remove a Cloud provider");
    m_toolbar->Realize();

    m_tree = new CViewTree(this, m_controller);
    // SetImageList leaves ownership with m_images; the destructor depends on this.
    m_tree->SetImageList(m_images.get());
    SetZoom(int(RegistrySettings::Instance().zoom.read()));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_tree, 1, wxEXPAND | wxALL, 1);
    SetSizer(sizer);

    m_tree->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        int flags = 0;
        wxTreeItemId id = m_tree->HitTest(e.GetPosition(), flags);
        // The expander button toggles as usual; a click on the row shows the folder.
        if (id.IsOk() && !(flags & wxTREE_HITTEST_ONITEMBUTTON)) {
            // The event isn't skipped on this path, so the control's own press handling doesn't
            // run and ClickAt has to make the selection.
            ClickAt(e.GetPosition());
            m_tree->SetFocus();
            return;
        }
        e.Skip();
    });
    m_tree->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
        // ContextAt selects first, so the menu and its commands refer to the node under the
        // pointer.
        int menuId = ContextAt(e.GetPosition());
        wxMenu menu;
        if (menuId == MenuFolder) {
            menu.Append(IdNewFolder, "&New");
            menu.Append(IdRenameFolder, "&Rename");
            menu.Append(IdDeleteFolder, "&Delete");
            menu.AppendSeparator();
            menu.Append(IdAddFiles, "&Add files");
            menu.Append(IdAddFolders, "Add &folders");
        } else if (menuId == MenuCloudFolder) {
            menu.Append(IdOpenLocation, "Open location");
        } else {
            menu.Append(IdCloudProviders, "Cloud providers");
        }
        m_tree->SetFocus();
        // The event position is relative to the tree, but the menu is opened by the pane, so the
        // tree's offset below the toolbar is added. Opening it from the pane also brings its
        // commands to OnCommand.
        PopupMenu(&menu, m_tree->GetPosition() + e.GetPosition());
    });
    m_tree->Bind(wxEVT_RIGHT_UP, [](wxMouseEvent&) {});
    m_tree->Bind(wxEVT_TREE_ITEM_MENU, [](wxTreeEvent&) {});
    m_tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [](wxTreeEvent&) {});
    m_tree->Bind(wxEVT_TREE_BEGIN_DRAG, [this](wxTreeEvent& e) {
        // wxWidgets refuses a tree drag unless the handler calls Allow. The item is remembered
        // here because the end event names only the drop target.
        if (TreePaneController::CanDrag(m_tree->NodeOf(e.GetItem()))) {
            m_dragged = e.GetItem();
            e.Allow();
        }
    });
    m_tree->Bind(wxEVT_TREE_END_DRAG, [this](wxTreeEvent& e) {
        // The id is turned into a node and forgotten before the drop, since a rebuild caused by
        // the drop would leave it stale. A release over empty space passes a null target.
        Item dragged = m_tree->NodeOf(m_dragged);
        m_dragged = wxTreeItemId();
        m_controller.DropTreeItem(dragged, m_tree->NodeOf(e.GetItem()));
    });
    Bind(wxEVT_MENU, &ProjectView::OnCommand, this);
    Bind(wxEVT_TOOL, &ProjectView::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &ProjectView::OnUpdate, this);

    m_controller.Load(true);
    // With no maker given, m_cloud stays null, and the cloud methods do nothing.
    if (makeCloud) {
        m_cloud = makeCloud(this, m_controller, *this);
        m_cloud->StartCloudWatchers();
    }
}

// Members are destroyed before the wxPanel base, which destroys the child windows. Without
// clearing the tree's image list, the tree would outlive m_images and still point at it.
ProjectView::~ProjectView() {
    // Every watch closes before the cloud side goes.
    m_cloud.reset();
    // The tree goes before the image list it draws from.
    m_tree->SetImageList(nullptr);
}

void ProjectView::ClickAt(const wxPoint& point) {
    int flags = 0;
    wxTreeItemId id = m_tree->HitTest(point, flags);
    Item node = m_tree->NodeOf(id);
    if (!node) return;
    // The selection event updates the model before the library view is told. The notice is sent
    // even if the node was selected already, so a second click shows the folder again.
    m_tree->SelectItem(id);
    m_controller.NotifyLibraryView(0, node->record.key);
}

int ProjectView::ContextAt(const wxPoint& point) {
    int flags = 0;
    wxTreeItemId id = m_tree->HitTest(point, flags);
    // A click beside the nodes leaves the selection as it was.
    if (m_tree->NodeOf(id)) m_tree->SelectItem(id);
    return m_controller.ContextMenuFor();
}

void ProjectView::SetZoom(int zoom) {
    // The height runs from 12 to 22 pixels: class 1 with zoom -2 gives 16 + 1 - 2 = 15, and class
    // 2 with zoom 9, limited to 4, gives 22.
    const int height = 16 + std::clamp(GetDpiClass(), 0, 2) + std::clamp(zoom, -4, 4);
    m_tree->SetFont(wxFont(wxFontInfo(wxSize(0, height)).FaceName(wxString::FromUTF8(GetDialogFontName()))));
    m_tree->Refresh();
}

// Takes screen coordinates. When no node lies there it returns false and leaves key and cloud
// untouched.
bool ProjectView::FolderAt(const wxPoint& screenPoint, CString& key, bool& cloud) {
    int flags = 0;
    Item node = m_tree->NodeOf(m_tree->HitTest(m_tree->ScreenToClient(screenPoint), flags));
    if (!node) return false;
    key = node->record.key;
    cloud = node->record.cloud != 0;
    return true;
}

// Covers the tree's whole rectangle, empty space included, so it can be true where FolderAt finds
// no folder.
bool ProjectView::Contains(const wxPoint& screenPoint) {
    return m_tree->GetScreenRect().Contains(screenPoint);
}

// Moves the drop highlight to the item under the point; null, or a point without an item, removes
// it.
void ProjectView::MarkTarget(const wxPoint* screenPoint) {
    wxTreeItemId target;
    if (screenPoint) {
        int flags = 0;
        target = m_tree->HitTest(m_tree->ScreenToClient(*screenPoint), flags);
    }
    // The pointer mostly stays on one row between calls, so nothing is redrawn until the item
    // changes.
    if (target == m_dropMark) return;
    if (m_dropMark.IsOk()) m_tree->SetItemDropHighlight(m_dropMark, false);
    m_dropMark = target;
    if (m_dropMark.IsOk()) {
        m_tree->SetItemDropHighlight(m_dropMark, true);
        m_tree->EnsureVisible(m_dropMark);
    }
    m_tree->Update();
}

void ProjectView::OpenLocation() { OpenCloudLocation(m_desktop, m_controller.SelectedCloudFolder()); }

void ProjectView::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
        case IdNewFolder: m_controller.NewFolder(); break;
        case IdRenameFolder: m_controller.RenameFolder(); break;
        case IdDeleteFolder: m_controller.DeleteSelectedFolder(); break;
        case IdOpenLocation: OpenLocation(); break;
        case IdAddFiles:
            // With no active library view the command does nothing.
            if (LibraryController* view = LibraryView()) view->AddFiles();
            break;
        case IdAddFolders:
            if (LibraryController* view = LibraryView()) view->AddFolder();
            break;
        case IdCloudProviders: OnCloudProviders(); break;
        case IdCloudRefresh: OnCloudRefresh(); break;
        default: event.Skip();
    }
}

void ProjectView::OnUpdate(wxUpdateUIEvent& event) {
    switch (event.GetId()) {
        case IdNewFolder: event.Enable(m_controller.CanNewFolder()); break;
        case IdRenameFolder:
        case IdDeleteFolder: event.Enable(m_controller.CanRenameOrDelete()); break;
        case IdCloudProviders:
        // Both cloud commands are off without a cloud side and while it is busy.
        case IdCloudRefresh: event.Enable(m_cloud && !m_cloud->IsBusy()); break;
        default: event.Skip();
    }
}

// For a rename, name and image fill the dialog beforehand. The answers are copied back only after
// OK, so a false result means they should not be used.
bool ProjectView::AskFolder(bool rename, CString& name, int& image) {
    std::unique_ptr<NewTreeNodeDlg> dlg;
    if (rename)
        dlg = std::make_unique<NewTreeNodeDlg>(this, name, image, m_images.get());
    else
        dlg = std::make_unique<NewTreeNodeDlg>(this, m_images.get());
    if (dlg->ShowModal() != wxID_OK) return false;
    name = dlg->GetFolderName();
    image = dlg->GetIconIndex();
    return true;
}

void ProjectView::StartBusy(const CString& label) {
    if (m_frame) m_frame->StartBusy(label);
}

void ProjectView::StopBusy() {
    if (m_frame) m_frame->StopBusy();
}

// The qualified name picks the free function; a plain call would find this method and recurse
// without end.
void ProjectView::PumpWaitingMessages() { Tresora::PumpWaitingMessages(); }

void ProjectView::LabelChanged(FolderTreeModel::Item item) {
    if (!m_tree) return;
    // Only the text changes, so other items keep their ids and the expanded state stays. A node
    // without an item is passed over.
    wxTreeItemId id = m_tree->ItemOf(item);
    if (id.IsOk()) m_tree->SetItemText(id, wxString::FromUTF8(item->label));
}

void ProjectView::TreeChanged() {
    // The mark goes first, because Mirror deletes its item and the next MarkTarget would otherwise
    // try to unmark it.
    m_dropMark = wxTreeItemId();
    if (m_tree) m_tree->Mirror();
}

}  // namespace Tresora::UI

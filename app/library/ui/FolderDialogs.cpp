/*
 * Runs the two modal dialogs behind the tree pane's folders: one takes a folder's name and icon,
 * the other picks an icon from the shared image list. NewTreeNodeDlg opens IconSelectionDlg from
 * its Set Icon button and keeps the index it returns. Each confirms through its own OK handler,
 * which ends the dialog only when the input passes. The results stay in members for the caller to
 * read after wxID_OK.
 */
#include "app/library/ui/FolderDialogs.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/Prompt.h"
#include "core/ui/CDimEditCtrlLight.h"

namespace Tresora::UI {

using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

namespace {
constexpr char kTitle[] = "Tresora 2 Professional";
}

IconSelectionDlg::IconSelectionDlg(wxWindow* parent, wxImageList* images, int selected,
                                   bool preselect)
    : wxDialog(parent, 388, kTitle, wxDefaultPosition, wxSize(460, 360)), m_selected(selected) {
    SetBackgroundColour(*wxWHITE);
    m_list = new wxListCtrl(this, IdIconList, wxDefaultPosition, wxDefaultSize,
                            wxLC_ICON | wxLC_SINGLE_SEL | wxLC_AUTOARRANGE | wxBORDER_SUNKEN);
    int count = 0;
    // Without an image list the picker stays empty, and OK can then only ask for a selection.
    if (images) {
        m_list->SetImageList(images, wxIMAGE_LIST_NORMAL);  // not owned
        count = images->GetImageCount();
    }
    for (int i = 0; i < count; ++i) {
        long item = m_list->InsertItem(i, wxString(), i);
        // The image index travels with the item, and Accept reads it back from there instead of
        // relying on the item's position.
        m_list->SetItemData(item, i);
    }
    // An index outside the list is not marked, yet GetSelectedIndex still returns it until an icon
    // is accepted.
    if (preselect && selected >= 0 && selected < count)
        m_list->SetItemState(selected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_list, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);

    // The event is not skipped, so wxDialog's own OK handling can't close the dialog when nothing
    // is selected.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Accept(false); }, wxID_OK);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { Accept(true); });
}

// Closes with the selected icon, or stays open when there is none. Activating an item passes
// quiet, so that path shows no message.
bool IconSelectionDlg::Accept(bool quiet) {
    long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0) {
        if (!quiet) ShowPrompt("Please select an icon", kTitle, PromptIcon::Information);
        return false;
    }
    m_selected = static_cast<int>(m_list->GetItemData(item));
    EndModal(wxID_OK);
    return true;
}

NewTreeNodeDlg::NewTreeNodeDlg(wxWindow* parent, wxImageList* images)
    : wxDialog(parent, 385, kTitle), m_images(images), m_icon(1) {
    Build(false);
}

NewTreeNodeDlg::NewTreeNodeDlg(wxWindow* parent, const CString& name, int icon,
                               wxImageList* images)
    : wxDialog(parent, 385, kTitle), m_images(images), m_name(name), m_icon(icon) {
    Build(true);
}

// Shared by both constructors; rename changes only the label of the confirming button. m_name must
// be set before the call because it fills the edit field.
void NewTreeNodeDlg::Build(bool rename) {
    SetBackgroundColour(*wxWHITE);
    m_edit = new CDimEditCtrlLight(this, IdFolderName, 0, wxString::FromUTF8(m_name));
    m_edit->SetDimText("Enter a folder name and choose an Icon");
    m_edit->SetMinSize(wxSize(300, -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(new wxButton(this, IdSetIcon, "Set Icon"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, rename ? "Update" : "Add"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Folder name"), 0, wxLEFT | wxTOP | wxRIGHT, 12);
    top->Add(row, 0, wxEXPAND | wxALL, 12);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSetIcon(); }, IdSetIcon);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, wxID_OK);
}

void NewTreeNodeDlg::OnSetIcon() {
    IconSelectionDlg icons(this, m_images, 1, false);
    // Cancelling the picker leaves the icon as it was.
    if (icons.ShowModal() == wxID_OK) m_icon = icons.GetSelectedIndex();
}

// The name is tested first, so an empty name with icon -1 gets the message about the name.
CString NewTreeNodeDlg::Check(const CString& name, int icon) {
    if (name.empty()) return "Please enter a folder name";
    if (icon == -1) return "Please select an Icon for your new folder";
    return CString();
}

// Stores the name only after the checks pass, so a refusal leaves m_name unchanged. It does not
// end the dialog; OnAdd does that.
bool NewTreeNodeDlg::TakeValues() {
    CString name = m_edit->GetValue().ToStdString(wxConvUTF8);
    CString refusal = Check(name, m_icon);
    if (!refusal.empty()) {
        ShowPrompt(refusal, kTitle, PromptIcon::Warning);
        return false;
    }
    m_name = name;
    return true;
}

void NewTreeNodeDlg::OnAdd() {
    if (TakeValues()) EndModal(wxID_OK);
}

}  // namespace Tresora::UI

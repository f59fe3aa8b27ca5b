#pragma once
// The tree pane's folder dialogs: the name and icon of a new or renamed folder, and the icon
// picker over the pane's image list (shared, never owned).
#include <wx/dialog.h>

#include "platform/CString.h"

class wxImageList;
class wxListCtrl;
class wxListEvent;
class CDimEditCtrlLight;

namespace Tresora::UI {

enum FolderDialogIds {
    IdFolderName = 32780 - 16384,  // wx keeps window ids below 32767
    IdSetIcon = 1029,
    IdIconList = 1028,
};

class IconSelectionDlg : public wxDialog {
public:
    IconSelectionDlg(wxWindow* parent, wxImageList* images, int selected, bool preselect);
    int GetSelectedIndex() const { return m_selected; }
    wxListCtrl* List() const { return m_list; }

private:
    bool Accept(bool quiet);
    wxListCtrl* m_list = nullptr;
    int m_selected;
};

class NewTreeNodeDlg : public wxDialog {
public:
    // A new folder (icon 1) or, with rename, the folder's name and icon.
    NewTreeNodeDlg(wxWindow* parent, wxImageList* images);
    NewTreeNodeDlg(wxWindow* parent, const CString& name, int icon, wxImageList* images);
    CString GetFolderName() const { return m_name; }
    int GetIconIndex() const { return m_icon; }
    // The checks of Add/Update: the message that refuses, or "" when the values are fine.
    static CString Check(const CString& name, int icon);
    // Takes the typed name when the checks pass, else tells the user; what Add/Update runs
    // before the dialog closes.
    bool TakeValues();

private:
    void Build(bool rename);
    void OnSetIcon();
    void OnAdd();

    wxImageList* m_images;
    CString m_name;
    int m_icon;
    CDimEditCtrlLight* m_edit = nullptr;
};

}  // namespace Tresora::UI

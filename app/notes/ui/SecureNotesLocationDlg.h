#pragma once
// Where the notes store lives. SecureNotesLocationDlg asks the first time the notes are
// shown: the account's folder, a folder of the user's choice (a shared or cloud folder) or
// the folder of an existing store file; it only sets "noteloc". SecureNotesOptions moves or
// copies the store file to another folder and opens it there.
#include <wx/dialog.h>

#include "app/notes/NotesAccount.h"
#include "app/notes/NotesLocation.h"
#include "app/notes/SecureNotesStore.h"

class CDimEditCtrlLight;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

namespace Tresora::UI {

class SecureNotesLocationDlg : public wxDialog {
public:
    SecureNotesLocationDlg(wxWindow* parent, const NotesAccount& account);

    void SetMode(NotesLocationMode mode);
    NotesLocationMode GetMode() const { return m_mode; }
    void OnBrowseFolder();
    void OnBrowseFile();
    // Stores the chosen folder and closes with OK, or shows why not and stays.
    void OnAccept();

    wxCheckBox* GetModeBox(int mode) const { return m_boxes[mode]; }
    CDimEditCtrlLight* GetFolderBox() const { return m_folder; }
    CDimEditCtrlLight* GetFileBox() const { return m_file; }
    wxButton* GetFolderButton() const { return m_folderButton; }
    wxButton* GetFileButton() const { return m_fileButton; }
    wxButton* GetOkButton() const { return m_ok; }

private:
    const NotesAccount& m_account;
    NotesLocationMode m_mode = NotesLocationMode::DefaultFolder;
    wxCheckBox* m_boxes[3] = {};
    CDimEditCtrlLight* m_folder = nullptr;
    CDimEditCtrlLight* m_file = nullptr;
    wxButton* m_folderButton = nullptr;
    wxButton* m_fileButton = nullptr;
    wxButton* m_ok = nullptr;
};

class SecureNotesOptions : public wxDialog {
public:
    SecureNotesOptions(wxWindow* parent, SecureNotesStore& store);

    void OnBrowseFolder();
    // Moves or copies the store and closes with OK, or shows why not and stays.
    void OnAccept();

    wxTextCtrl* GetLocationBox() const { return m_location; }
    wxRadioButton* GetMoveButton() const { return m_move; }
    wxRadioButton* GetCopyButton() const { return m_copy; }
    wxButton* GetOkButton() const { return m_ok; }

private:
    SecureNotesStore& m_store;
    wxTextCtrl* m_location = nullptr;
    wxRadioButton* m_move = nullptr;
    wxRadioButton* m_copy = nullptr;
    wxButton* m_ok = nullptr;
};

// Runs the options dialog for the store.
int ShowSecureNotesOptions(wxWindow* parent, SecureNotesStore& store);

}  // namespace Tresora::UI

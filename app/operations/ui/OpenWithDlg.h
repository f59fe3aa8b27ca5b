#pragma once
// The Open With list: no program is set for the type of a document being edited, so the user
// picks one of the programs registered for it, or any program file ("Other program...").
#include <wx/dialog.h>

#include "app/operations/OpenWithList.h"

class wxButton;
class wxListBox;

namespace Tresora::Operations::UI {

class OpenWithDlg : public wxDialog {
public:
    OpenWithDlg(wxWindow* parent, const CString& documentName, OpenWithList list);

    // OK: the selected program; "Other program..." asks for a program file first and keeps
    // the dialog open when none is picked.
    void OnOK();
    // The program chosen when the dialog ended with OK; empty otherwise.
    const ProgramChoice& Choice() const { return m_choice; }

    wxListBox* List() const { return m_list; }
    wxButton* OkButton() const { return m_ok; }

private:
    OpenWithList m_model;
    ProgramChoice m_choice;
    wxListBox* m_list = nullptr;
    wxButton* m_ok = nullptr;
};

// Shows the list for a content type; the chosen program, empty when cancelled.
ProgramChoice ChooseProgram(wxWindow* parent, const CString& documentName,
                            const CString& contentType);

}  // namespace Tresora::Operations::UI

/*
 * Two modal dialogs about the folder of the notes file: one picks a location, the other moves or
 * copies an open store. Both only gather input; AcceptNotesLocation and MoveNotesStore judge it
 * and do the work. Those return a NotesLocationError that tests true when there is something to
 * refuse, and then the dialog shows its text and stays open for another try. Paths pass between
 * the controls and the rest of the program as UTF-8, through Wx and Utf8.
 */
#include "app/notes/ui/SecureNotesLocationDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/notes/ui/WxText.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/DialogHelpers.h"
#include "platform/Prompt.h"

namespace Tresora::UI {

namespace {

const char kFolderTitle[] = "Choose your Secure Note destination folder";

// The font is set before wrapping because Wrap measures the text in the label's font. Points of 0
// keep the default font and ignore bold; a width of 0 leaves the text unwrapped. So (text, 0, 11,
// true) gives one unwrapped text in 11 point bold.
wxStaticText* Label(wxWindow* parent, const char* text, int width, int points = 0, bool bold = false) {
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    if (points) label->SetFont(wxFontInfo(points).Bold(bold));
    if (width > 0) label->Wrap(parent->FromDIP(width));
    return label;
}

void ShowRefusal(const NotesLocationError& e, const CString& title) {
    Platform::ShowPrompt(e.text, title, e.icon, Platform::PromptButtons::Ok);
}

}  // namespace

// The account is held by reference and read again in OnAccept, so it must outlive the dialog.
SecureNotesLocationDlg::SecureNotesLocationDlg(wxWindow* parent, const NotesAccount& account)
    : wxDialog(parent, wxID_ANY, "Secure Notes"), m_account(account) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(Label(this,
                   "Secure notes are encrypted using your Master password and stored locally on "
                   "your computer. You can choose where to store your file or use an existing "
                   "secure notes file ",
                   520, 10),
             0, wxALL, 12);
    top->Add(Label(this, "Where do you want to store your Secure Notes?", 0, 11, true), 0,
             wxLEFT | wxRIGHT | wxBOTTOM, 12);
    const char* boxTexts[3] = {"Use the default location", "Choose a custom location",
                               "Use an existing Secure Notes file"};
    // The box index doubles as the NotesLocationMode value, here and in SetMode, so the order of
    // the texts must follow the order of that enum.
    for (int i = 0; i < 3; ++i) {
        m_boxes[i] = new wxCheckBox(this, wxID_ANY, boxTexts[i]);
        m_boxes[i]->SetFont(wxFontInfo(10));
        // The three check boxes behave like radio buttons: each click goes to SetMode, which sets
        // them all. Clicking the ticked box therefore ticks it again instead of leaving no choice.
        m_boxes[i]->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent&) { SetMode(NotesLocationMode(i)); });
    }
    // Takes the member pointers by reference and fills them while building the row, so the same
    // code serves the folder and the file. The members are valid only after the call.
    auto pathRow = [this](CDimEditCtrlLight*& box, wxButton*& button, const char* prompt) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        box = new CDimEditCtrlLight(this, wxID_ANY);
        box->SetDimText(prompt);
        button = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        row->Add(box, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL);
        return row;
    };
    top->Add(m_boxes[0], 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    top->Add(m_boxes[1], 0, wxLEFT | wxRIGHT, 12);
    top->Add(Label(this,
                   "Using this option, you can choose a shared or Cloud folder to share your "
                   "Secure Notes between all your connected computers. Note: if you share your "
                   "Secure Notes file between multiple computers, the Master password must be "
                   "the same on all sites.",
                   480),
             0, wxLEFT | wxRIGHT | wxTOP, 32);
    top->Add(pathRow(m_folder, m_folderButton, "Click to select your custom location ->"), 0,
             wxEXPAND | wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, 8);
    top->Add(m_boxes[2], 0, wxLEFT | wxRIGHT, 12);
    top->Add(Label(this,
                   "Use this option if you already have your Secure Notes file shared on a local "
                   "or Cloud drive",
                   480),
             0, wxLEFT | wxRIGHT | wxTOP, 32);
    top->Add(pathRow(m_file, m_fileButton, "Click to select your existing Secure Notes file ->"), 0,
             wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_ok = new wxButton(this, wxID_OK, "&OK");
    m_ok->SetDefault();
    buttons->Add(m_ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"));
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    // The -1 keeps the height the fit has just found; only the width is set.
    SetSize(FromDIP(wxSize(580, -1)));
    CentreOnParent();

    m_folderButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFolder(); });
    m_fileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFile(); });
    // This handler does not skip the event, so the usual closing of a dialog by wxID_OK does not
    // happen and OnAccept alone decides. Cancel keeps the standard behaviour.
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAccept(); });
    // Needs all boxes and buttons to exist, so it stands at the end. It ticks the first box and
    // disables both path rows.
    SetMode(NotesLocationMode::DefaultFolder);
}

// SetValue on a check box sends no event, so setting the boxes here does not call SetMode again.
// Only the row of the chosen mode can be used, but text typed in the other row stays there for a
// change back.
void SecureNotesLocationDlg::SetMode(NotesLocationMode mode) {
    m_mode = mode;
    for (int i = 0; i < 3; ++i) m_boxes[i]->SetValue(int(mode) == i);
    const bool custom = mode == NotesLocationMode::CustomFolder;
    const bool existing = mode == NotesLocationMode::ExistingFile;
    m_folder->Enable(custom);
    m_folderButton->Enable(custom);
    m_file->Enable(existing);
    m_fileButton->Enable(existing);
}

void SecureNotesLocationDlg::OnBrowseFolder() {
    CString chosen;
    // The text now in the box is handed over as the starting folder, and the box changes only when
    // the call reports a choice.
    if (BrowseForFolder(this, kFolderTitle, chosen, Utf8(m_folder->GetValue())))
        m_folder->SetValue(Wx(chosen));
}

void SecureNotesLocationDlg::OnBrowseFile() {
    FilePickRequest request;
    request.owner = this;
    request.title = "Select your Tresora 2 Secure Notes file";
    request.fileName = "*t2n.t2p";
    request.wildcard = "Tresora 2.0 Notes(*.t2p) |*.t2p";
    std::vector<CString> chosen = PickFiles(request);
    // An empty result leaves the box as it was; of several files only the first is used.
    if (!chosen.empty()) m_file->SetValue(Wx(chosen.front()));
}

void SecureNotesLocationDlg::OnAccept() {
    // Both texts are passed whatever the mode, even from a disabled row; the mode goes along to
    // tell which one counts.
    NotesLocationError e = AcceptNotesLocation(m_mode, m_account.GetFolder(),
                                               Utf8(m_folder->GetValue()), Utf8(m_file->GetValue()));
    if (!e) {
        EndDialogWith(this, wxID_OK);
        return;
    }
    ShowRefusal(e, "Secure Notes");
    // The focus is set after the message has closed, on the box the user has to correct. The
    // default location has no box, so the focus is left alone.
    if (m_mode == NotesLocationMode::CustomFolder) m_folder->GetTextCtrl()->SetFocus();
    else if (m_mode == NotesLocationMode::ExistingFile) m_file->GetTextCtrl()->SetFocus();
}

// Starts with the present location in the box and with moving selected. The store is held by
// reference and must outlive the dialog.
SecureNotesOptions::SecureNotesOptions(wxWindow* parent, SecureNotesStore& store)
    : wxDialog(parent, wxID_ANY, "Tresora 2 Professionals"), m_store(store) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(Label(this, "Change where your Secure Notes files is stored on your computer.", 0, 10),
             0, wxALL, 12);
    top->Add(Label(this,
                   "Moving your Secure Notes file will simply move your existing file from the "
                   "current location to the new location. Making a copy will create a new copy "
                   "of your existing Secure Notes file in the new location, the original file "
                   "will be left intact.",
                   460),
             0, wxLEFT | wxRIGHT, 12);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_location = new wxTextCtrl(this, wxID_ANY, Wx(RegistrySettings::Instance().GetNoteLocation()));
    auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row->Add(m_location, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 12);
    // wxRB_GROUP starts a group that the next radio button joins, so the copy button must be
    // created directly after this one for the two to exclude each other.
    m_move = new wxRadioButton(this, wxID_ANY, "Move existing Secure Notes file", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP);
    m_copy = new wxRadioButton(this, wxID_ANY, "Copy existing Secure Notes file");
    m_move->SetValue(true);
    top->Add(m_move, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    top->Add(m_copy, 0, wxLEFT | wxRIGHT, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_ok = new wxButton(this, wxID_OK, "OK");
    m_ok->SetDefault();
    buttons->Add(m_ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    SetSize(FromDIP(wxSize(500, -1)));
    CentreOnParent();
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFolder(); });
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAccept(); });
}

// Unlike the browse of the first dialog, this one also requires the chosen path to be a directory
// before it replaces the text.
void SecureNotesOptions::OnBrowseFolder() {
    CString chosen;
    if (BrowseForFolder(this, kFolderTitle, chosen, Utf8(m_location->GetValue())) &&
        IsDirectory(chosen))
        m_location->SetValue(Wx(chosen));
}

void SecureNotesOptions::OnAccept() {
    // The last argument is true for a move and false for a copy; the copy button itself is never
    // read, as one of the two is always set.
    NotesLocationError e = MoveNotesStore(m_store, Utf8(m_location->GetValue()), m_move->GetValue());
    if (e) {
        ShowRefusal(e, "Tresora 2 Professionals");
        return;
    }
    EndDialogWith(this, wxID_OK);
}

int ShowSecureNotesOptions(wxWindow* parent, SecureNotesStore& store) {
    SecureNotesOptions dialog(parent, store);
    return dialog.ShowModal();
}

}  // namespace Tresora::UI

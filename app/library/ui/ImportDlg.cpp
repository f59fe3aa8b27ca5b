/*
 * Collects a project file, a destination folder and, with single sign-on, a list of old passwords,
 * then has an ImportSession carry out the import. The session talks to a ProgressHost, which draws
 * progress on the dialog's two bars and passes the calls on to the host given by the caller.
 * OnImport puts the dialog into its busy state, runs the session and acts on the outcome by
 * closing, staying open or asking for passwords. m_passwords and the rows of the list box run in
 * parallel, so they have to change together.
 */
#include "app/library/ui/ImportDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/net/HelpLauncher.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/DialogHelpers.h"
#include "core/model/ReportData.h"
#include "core/ui/ReportSummaryDlg.h"
#include "core/ui/UiResources.h"
#include "core/ui/WxPrompt.h"
#include "core/ui/WxSecret.h"
#include "platform/Prompt.h"

namespace {

// The same text stands for every password, so the list gives away neither the content nor the
// length.
const char* const kMask = "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2";

CString Utf8(const wxString& s) { return CString(s.utf8_str()); }

wxBitmap StateBitmap(bool good) {
    return Tresora::UI::LoadUiBitmap(good ? "result-ok.png" : "result-failed.png");
}

}  // namespace

// Forwards the session's progress to the dialog's bars and everything else to the view.
class ImportDlg::ProgressHost : public ImportHost {
public:
    // Keeps references only, so the caller's host has to stay alive as long as the dialog can
    // import.
    ProgressHost(ImportDlg& dlg, ImportHost& host) : m_dlg(dlg), m_host(host) {}
    bool AddFileToFolder(const CString& path, const CString& key) override {
        return m_host.AddFileToFolder(path, key);
    }
    void ShowFolder(const CString& key) override { m_host.ShowFolder(key); }
    void GetMasterCredentials(Tresora::Platform::Secret& password, CString& hint) override {
        m_host.GetMasterCredentials(password, hint);
    }
    void ShowSummary(const CString& message, const std::vector<ImportRow>& rows) override {
        // Brings the normal controls back before the host shows its summary, while the session's
        // Import call is still running.
        m_dlg.SetBusy(false);
        m_host.ShowSummary(message, rows);
    }
    void Progress(int bar, const CString& label, size_t pos, size_t range) override {
        // Bar 0 is m_progress with its label; any other number goes to the file bar.
        wxGauge* gauge = bar == 0 ? m_dlg.m_progress : m_dlg.m_fileProgress;
        wxStaticText* text = bar == 0 ? m_dlg.m_progressLabel : m_dlg.m_fileProgressLabel;
        // A range of 0 becomes 1, and the position is capped to the range. So position 5 of 0
        // shows as 1 of 1, and 30 of 20 shows as 20 of 20.
        gauge->SetRange(int(std::max<size_t>(range, 1)));
        gauge->SetValue(int(std::min(pos, std::max<size_t>(range, 1))));
        text->SetLabelText(wxString::FromUTF8(label));
        // Paints at once, since the import holds this thread and an ordinary repaint would wait
        // for the event loop.
        gauge->Update();
        text->Update();
        m_host.Progress(bar, label, pos, range);
    }
    void Pump() override { m_host.Pump(); }

private:
    ImportDlg& m_dlg;
    ImportHost& m_host;
};

ImportDlg::ImportDlg(wxWindow* parent, ImportHost& host, FolderTreeModel::FolderList folders,
                     bool singleSignOn, CString projectPath)
    : wxDialog(parent, IDD, Tresora::UI::kProductTitle) {
    // Comes before the session, which is built on a reference to it.
    m_progressHost = std::make_unique<ProgressHost>(*this, host);
    m_session = std::make_unique<ImportSession>(*m_progressHost, std::move(folders), singleSignOn);
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* heading = new wxStaticText(this, IDC_HEADING, "Project Import");
    wxFont font;
    if (CreateDpiScaledFont(font, 20)) heading->SetFont(font);
    auto* headRow = new wxBoxSizer(wxHORIZONTAL);
    headRow->Add(new wxStaticBitmap(this, wxID_ANY, Tresora::UI::LoadUiBitmap("kind-library.png")),
                 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    headRow->Add(heading, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(headRow, 0, wxALL, 10);

    // 1: the project file.
    auto* group1 = new wxStaticBoxSizer(wxHORIZONTAL, this, "Select your project file");
    m_pathPicture = new wxStaticBitmap(group1->GetStaticBox(), IDC_PATH_PICTURE, StateBitmap(false));
    m_path = new CDimEditCtrlLight(group1->GetStaticBox(), IDC_PATH, 0,
                                   wxString::FromUTF8(projectPath));
    m_path->SetDimText("Click to browse to your project file ->");
    m_path->SetNotifyOwner(this, true);
    auto* browse = new wxButton(group1->GetStaticBox(), IDC_BROWSE, "Browse...");
    group1->Add(m_pathPicture, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    group1->Add(m_path, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    group1->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->Add(group1, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // 2: the destination folder.
    auto* group2 = new wxStaticBoxSizer(wxHORIZONTAL, this, "Choose your destination library");
    m_destinationPicture =
        new wxStaticBitmap(group2->GetStaticBox(), IDC_DESTINATION_PICTURE, StateBitmap(false));
    m_destination = new wxChoice(group2->GetStaticBox(), IDC_DESTINATION);
    // Rows are added in the order of Folders(), so the selection that OnImport passes on is an
    // index into that list.
    for (const auto& folder : m_session->Folders())
        m_destination->Append(wxString::FromUTF8(folder.second));
    group2->Add(m_destinationPicture, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    group2->Add(m_destination, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->Add(group2, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // 3: the old passwords (single sign-on only).
    wxStaticBoxSizer* group3 = MakePasswordsGroup();
    wxWindow* box3 = group3->GetStaticBox();
    top->Add(group3, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // Progress, hidden until Import runs.
    m_progressLabel = new wxStaticText(this, IDC_PROGRESS_LABEL, "");
    m_progress = new wxGauge(this, IDC_PROGRESS, 100);
    m_fileProgressLabel = new wxStaticText(this, IDC_FILE_PROGRESS_LABEL, "");
    m_fileProgress = new wxGauge(this, IDC_FILE_PROGRESS, 100);
    // Hidden items take no room in a sizer, so the dialog starts without a gap here. SetBusy shows
    // them and fits the dialog again.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_fileProgressLabel, m_fileProgress,
                                                        m_progressLabel, m_progress}) {
        top->Add(w, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
        w->Hide();
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* help = new wxButton(this, IDC_HELP, "Help");
    auto* import = new wxButton(this, IDC_IMPORT, "Import");
    auto* cancel = new wxButton(this, IDC_CANCEL, "Cancel");
    buttons->Add(help, 0);
    buttons->AddStretchSpacer();
    buttons->Add(import, 0, wxRIGHT, 6);
    buttons->Add(cancel, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);

    if (!singleSignOn) {
        // No old passwords without single sign-on: the group goes and the dialog shrinks.
        box3->Hide();
        // The controls are still created, so the password methods work without checking for single
        // sign-on. Hiding them before the fit below keeps their space out of the dialog's height.
        top->Hide(group3);
    }

    import->SetDefault();
    // The Cancel button has its own id, not wxID_CANCEL, so the Escape key has to be pointed at
    // it.
    SetEscapeId(IDC_CANCEL);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    import->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnImport(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialogWith(this, wxID_CANCEL); });
    help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpLauncher().ShowHelpTopic(11); });
    m_destination->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnDestinationChanged(); });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnPathChanged(); }, kDimEditChangedCommand);
    // Checks the path once more when the user leaves the field. The event must be skipped on so
    // that the text control can finish its own focus handling.
    m_path->GetTextCtrl()->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        OnPathChanged();
        e.Skip();
    });

    // Sets the picture for a path handed to the constructor, which has had no edit event yet.
    OnPathChanged();
    SetSizerAndFit(top);
    // The first fit supplies the natural height; together with a width of 500 DIP it becomes the
    // minimum, and the second fit applies it.
    SetMinSize(wxSize(FromDIP(500), GetSize().y));
    Fit();
    CentreOnParent();
}

// Builds the password group and wires its buttons. The controls are children of the static box, so
// hiding or disabling the box takes them along.
wxStaticBoxSizer* ImportDlg::MakePasswordsGroup() {
    auto* group3 = new wxStaticBoxSizer(wxVERTICAL, this, "Add your old projects passwords");
    wxWindow* box3 = group3->GetStaticBox();
    box3->SetId(IDC_PASSWORD_GROUP);
    auto* caption = new wxStaticText(box3, IDC_PASSWORD_LABEL, "Click 'new' to add a Password ->");
    auto* row3 = new wxBoxSizer(wxHORIZONTAL);
    row3->Add(new wxStaticBitmap(box3, IDC_PASSWORD_PICTURE, Tresora::UI::LoadUiBitmap("kind-change-password.png")),
              0, wxALIGN_TOP | wxALL, 4);
    m_passwordList = new wxListBox(box3, IDC_PASSWORDS, wxDefaultPosition, wxSize(-1, FromDIP(80)));
    row3->Add(m_passwordList, 1, wxEXPAND | wxALL, 4);
    auto* listButtons = new wxBoxSizer(wxVERTICAL);
    auto* remove = new wxButton(box3, IDC_DELETE_PASSWORD, "Delete");
    auto* up = new wxButton(box3, IDC_UP_PASSWORD, "Up");
    auto* down = new wxButton(box3, IDC_DOWN_PASSWORD, "Down");
    listButtons->Add(remove, 0, wxEXPAND | wxBOTTOM, 2);
    listButtons->Add(up, 0, wxEXPAND | wxBOTTOM, 2);
    listButtons->Add(down, 0, wxEXPAND);
    row3->Add(listButtons, 0, wxALL, 4);
    auto* newRow = new wxBoxSizer(wxHORIZONTAL);
    m_newPassword = new wxTextCtrl(box3, IDC_NEW_PASSWORD, wxString(), wxDefaultPosition,
                                   wxDefaultSize, wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    auto* add = new wxButton(box3, IDC_ADD_PASSWORD, "New");
    newRow->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    newRow->Add(m_newPassword, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    newRow->Add(add, 0, wxALIGN_CENTER_VERTICAL);
    group3->Add(newRow, 0, wxEXPAND | wxALL, 4);
    group3->Add(row3, 1, wxEXPAND);
    // Shared by the New button and the Enter key. The field is emptied before the check, and an
    // empty entry adds no row.
    auto addTyped = [this] {
        Tresora::Platform::Secret typed = Tresora::UI::SecretFieldText(m_newPassword);
        m_newPassword->Clear();
        if (!typed.empty()) AddPassword(std::move(typed));
    };
    add->Bind(wxEVT_BUTTON, [addTyped](wxCommandEvent&) { addTyped(); });
    m_newPassword->Bind(wxEVT_TEXT_ENTER, [addTyped](wxCommandEvent&) { addTyped(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemovePassword(m_passwordList->GetSelection()); });
    up->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MovePassword(m_passwordList->GetSelection(), -1); });
    down->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MovePassword(m_passwordList->GetSelection(), 1); });
    return group3;
}

// Runs while the child windows still exist, since the base class destroys them afterwards, so the
// list box can still be cleared.
ImportDlg::~ImportDlg() { ClearPasswords(); }

void ImportDlg::ClearPasswords() {
    m_passwords.clear();
    if (m_passwordList) m_passwordList->Clear();
}

// Appends to both lists, which gives the new password the same index as its row.
void ImportDlg::AddPassword(Tresora::Platform::Secret password) {
    m_passwords.push_back(std::move(password));
    m_passwordList->Append(wxString::FromUTF8(kMask));
}

// With no row selected the list box reports -1, which the range check turns into a no-op.
void ImportDlg::RemovePassword(int index) {
    if (index < 0 || size_t(index) >= m_passwords.size()) return;
    m_passwords.erase(m_passwords.begin() + index);
    m_passwordList->Delete(unsigned(index));
}

// Moves a password one place, by being -1 for up and 1 for down. With three entries, moving index
// 0 up gives -1 and moving index 2 down gives 3, and both are ignored.
void ImportDlg::MovePassword(int index, int by) {
    const int to = index + by;
    if (index < 0 || to < 0 || size_t(index) >= m_passwords.size() || size_t(to) >= m_passwords.size())
        return;
    // Only the stored passwords are swapped. The rows all show the same mask, so moving the
    // selection is enough to make the row appear to move.
    std::swap(m_passwords[size_t(index)], m_passwords[size_t(to)]);
    m_passwordList->SetSelection(to);
}

// Shows whether the path is valid but blocks nothing; OnImport hands the path to the session
// either way.
void ImportDlg::OnPathChanged() {
    m_pathPicture->SetBitmap(StateBitmap(IsValidProjectPath(Utf8(m_path->GetValue()))));
}

void ImportDlg::OnDestinationChanged() {
    m_destinationPicture->SetBitmap(StateBitmap(m_destination->GetSelection() != wxNOT_FOUND));
}

void ImportDlg::OnBrowse() {
    FilePickRequest request;
    request.owner = this;
    request.title = "Select your Tresora 2 professional project";
    request.fileName = "*.tvf";
    request.wildcard = "Tresora 2.0 Project(*.tvf) |*.tvf";
    const auto chosen = PickFiles(request);
    // Cancelling the picker leaves the present path alone.
    if (chosen.empty()) return;
    if (IsValidProjectPath(chosen.front())) {
        m_path->SetValue(wxString::FromUTF8(chosen.front()));
    } else {
        Tresora::Platform::ShowPrompt("Invalid Tresora 2 Professional project file",
                                      Tresora::UI::kProductTitle,
                                      Tresora::Platform::PromptIcon::Exclamation);
        // A refused file also clears the path that was there before, and the call below then
        // updates the picture to match.
        m_path->SetValue(wxString());
    }
    OnPathChanged();
}

// Swaps the dialog between input and progress: busy shows the bars and hides Import, Cancel and
// Help. Each call sets the full state, so calling it twice with the same value does no harm.
void ImportDlg::SetBusy(bool busy) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_progress, m_progressLabel,
                                                        m_fileProgress, m_fileProgressLabel})
        w->Show(busy);
    for (int id : {int(IDC_IMPORT), int(IDC_CANCEL), int(IDC_HELP)})
        if (wxWindow* w = FindWindow(id)) w->Show(!busy);
    // Covers direct children only. The fields inside the groups follow because disabling a static
    // box disables what it contains. The bars are left out so that they stay enabled during the
    // import.
    for (wxWindow* child : GetChildren())
        if (child != m_progress && child != m_fileProgress) child->Enable(!busy);
    // The set of visible controls has changed, so the sizer must place them again before the
    // dialog is resized to suit.
    Layout();
    Fit();
}

// Runs the import to its end inside the button event. The session judges the input, including a
// selection of wxNOT_FOUND when no folder is chosen, and its outcome decides what happens to the
// dialog.
void ImportDlg::OnImport() {
    OnPathChanged();
    SetBusy(true);
    const auto outcome =
        m_session->Import(Utf8(m_path->GetValue()), m_destination->GetSelection(), m_passwords);
    // Needed for outcomes reached without a summary; after ShowSummary it merely repeats the same
    // state.
    SetBusy(false);
    switch (outcome) {
        case ImportSession::Outcome::Close:
            EndDialogWith(this, wxID_OK);
            break;
        case ImportSession::Outcome::StayOpen:
            // This outcome drops the passwords, while FocusPasswords keeps the list so that the
            // user can add to it.
            ClearPasswords();
            m_newPassword->SetFocus();
            break;
        case ImportSession::Outcome::FocusPasswords:
            m_newPassword->SetFocus();
            break;
        default:
            break;
    }
}

// Turns the result rows into a report window. The last argument of AddRow is true for every status
// other than exactly "OK".
void ShowImportSummary(const CString& message, const std::vector<ImportRow>& rows,
                       wxWindow* parent) {
    ReportData report;
    for (const auto& r : rows) report.AddRow(r.path, r.reason, r.status, r.status != "OK");
    // The rows must all be in the report by now, because the HTML and the extra text are taken
    // from it here.
    ReportSummary summary(report.BuildHtml(12), 2, message, report.GetExtraText(), 12);
    ShowReportSummary(summary, CString(), parent);
}

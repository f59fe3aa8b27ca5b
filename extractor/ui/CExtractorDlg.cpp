/*
 * Drives a wizard that unpacks and decrypts the files of one self-extracting archive. The
 * constructor builds every control once, reads the archive's directory and shows the first page;
 * after that m_page says where the user is, and ShowPage sets up the window from the layout for
 * that number. OnNext asks ExtractorPages::CheckNext what the click means, and on the run step
 * ExtractFiles hands the password and folder to m_run. The run reports through a callback that
 * pumps window messages, so button handlers can be entered meanwhile; those that change the page
 * or end the dialog test m_run.IsRunning() first.
 */
#include "extractor/ui/CExtractorDlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/net/HelpLauncher.h"
#include "core/progress/PumpWaitingMessages.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/UiResources.h"
#include "core/ui/WxSecret.h"
#include "extractor/ExtractorPages.h"
#include "extractor/ui/CTextProgressCtrl.h"
#include "extractor/ui/ExtractorResources.h"

namespace {

// One opener for the whole process, built on first use, so a replacement set before any dialog
// exists still counts. While it is empty, Finish falls back to OpenUrl.
CExtractorDlg::FolderOpener& Opener() {
    static CExtractorDlg::FolderOpener opener;
    return opener;
}

wxBitmap Picture(std::string_view name) {
    return Tresora::UI::BitmapFromPng(FindExtractorResource(name));
}

wxString W(const CString& s) { return wxString::FromUTF8(s); }

}  // namespace

// Hands back the opener it replaces, so a caller can put the old one back afterwards; passing an
// empty function brings OpenUrl back.
CExtractorDlg::FolderOpener CExtractorDlg::SetFolderOpener(FolderOpener opener) {
    FolderOpener previous = Opener();
    Opener() = std::move(opener);
    return previous;
}

// m_run is given m_reader, which the class declares before it and is therefore already
// constructed; swapping the two members would hand over an object not yet built.
CExtractorDlg::CExtractorDlg(wxWindow* parent, const CString& archivePath)
    : wxDialog(parent, wxID_ANY, kProductTitle, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_archivePath(archivePath),
      m_run(m_reader, archivePath) {
    SetBackgroundColour(*wxWHITE);
    wxIcon icon;
    icon.CopyFromBitmap(Picture("icon.png"));
    SetIcon(icon);
    CreateControls();

    // The directory of the archive; any failure leaves the count at 0.
    m_listDamaged = m_reader.ReadDirectory(m_archivePath) == SfxDirectoryDamaged;
    // Needs CreateControls to have run, since the label is looked up by id. Nothing is said here
    // about a damaged directory: OnNext passes m_listDamaged to CheckNext, whose DamagedList
    // answer brings up the message.
    wxWindow::FindWindow(IdFileCount)->SetLabel(W(ExtractorPages::FileCountText(m_reader.GetEntryCount())));
    ShowPage();
    // ShowPage lays out inside the current size, so the size fitted here for the first page serves
    // the later ones too; only OnViewErrors fits again.
    Fit();
    Centre();

    Bind(wxEVT_CLOSE_WINDOW, &CExtractorDlg::OnClose, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); }, IdNext);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrevious(); }, IdPrevious);
    // None of the button handlers skips its event, so wxDialog's built-in handling of the escape
    // button does not run and OnCancelButton decides whether the dialog may end.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelButton(); }, IdCancel);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseDestination(); }, IdBrowse);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewHint(); }, IdHint);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewErrors(); }, IdViewErrors);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnOverwriteClicked(); }, IdOverwrite);
}

CExtractorDlg::~CExtractorDlg() = default;

CString CExtractorDlg::Caption() const {
    return wxTheApp ? wxTheApp->GetAppDisplayName().utf8_string() : CString();
}

void CExtractorDlg::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    m_header = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(-1, 44)));
    m_header->SetBackgroundColour(*wxWHITE);
    m_header->Bind(wxEVT_PAINT, &CExtractorDlg::OnPaintHeader, this);
    top->Add(m_header, 0, wxEXPAND);
    top->Add(new wxStaticLine(this), 0, wxEXPAND);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(MakeStepList(), 0, wxALL, FromDIP(14));
    middle->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL),
                0, wxEXPAND);

    middle->Add(MakePage(), 1, wxEXPAND | wxALL, FromDIP(14));
    top->Add(middle, 1, wxEXPAND);
    top->Add(new wxStaticLine(this), 0, wxEXPAND);

    top->Add(MakeButtons(), 0, wxEXPAND | wxALL, FromDIP(10));
    for (wxWindow* b : {(wxWindow*)m_cancel, (wxWindow*)m_viewErrors, (wxWindow*)m_previous,
                        (wxWindow*)m_next, (wxWindow*)m_browse, (wxWindow*)m_hint})
        b->SetCursor(wxCursor(wxCURSOR_HAND));
    // Escape acts as a click on Cancel, so during a run it cancels the run instead of closing the
    // window at once.
    SetEscapeId(IdCancel);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Errors");
    m_errors = new wxListCtrl(box->GetStaticBox(), IdErrorList, wxDefaultPosition,
                              FromDIP(wxSize(-1, 160)),
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    m_errors->InsertColumn(0, "Filename", wxLIST_FORMAT_LEFT, FromDIP(300));
    m_errors->InsertColumn(1, "Result", wxLIST_FORMAT_LEFT, FromDIP(250));
    box->Add(m_errors, 1, wxEXPAND | wxALL, FromDIP(6));
    m_errorsSizer = box;
    top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    top->Show(box, false);

    m_progress->Hide();
    m_summary->Hide();
    m_progressLabel->Hide();
    m_viewErrors->Hide();
    m_warning->Hide();
    m_tick->Hide();
    SetSizer(top);
}

// The list of the wizard's steps at the left.
wxSizer* CExtractorDlg::MakeStepList() {
    auto* stepsSizer = new wxBoxSizer(wxVERTICAL);
    const char* steps[] = {"Welcome", "Extract to...", "Options", "Password", "Finish"};
    for (int i = 0; i < 5; ++i) {
        // The ids run on from IdStepWelcome in list order: "Options" at index 2 gets IdStepWelcome
        // + 2. ShowPage does the same sum to find the bold step, so a reordered list needs
        // reordered ids.
        m_steps[i] = new wxStaticText(this, IdStepWelcome + i, steps[i]);
        stepsSizer->Add(m_steps[i], 0, wxBOTTOM, FromDIP(8));
    }
    // Wide enough for any step in bold, so that the pages never shift.
    wxFont boldStep = m_steps[0]->GetFont();
    boldStep.SetWeight(wxFONTWEIGHT_BOLD);
    int widest = 0;
    for (wxStaticText* step : m_steps)
        widest = std::max(widest, step->GetTextExtent(step->GetLabel()).x);
    wxClientDC measure(this);
    measure.SetFont(boldStep);
    for (wxStaticText* step : m_steps)
        widest = std::max(widest, measure.GetTextExtent(step->GetLabel()).x);
    // Both weights are measured because ShowPage switches them. If the widest bold label takes 80
    // pixels and the widest normal one 74, the column is at least 84 pixels wide at 100% scaling.
    stepsSizer->SetMinSize(wxSize(widest + FromDIP(4), -1));
    return stepsSizer;
}

// Every page's controls in one column; each page shows its own.
wxSizer* CExtractorDlg::MakePage() {
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->SetMinSize(FromDIP(wxSize(470, 200)));
    m_title = new wxStaticText(this, IdPageTitle, "Static");
    wxFont bold = m_title->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    m_title->SetFont(bold);
    page->Add(m_title, 0, wxBOTTOM, FromDIP(12));

    auto text = [&](int id, const char* label) {
        auto* t = new wxStaticText(this, id, label);
        t->Wrap(FromDIP(450));
        page->Add(t, 0, wxBOTTOM | wxEXPAND, FromDIP(8));
        return t;
    };
    text(IdWelcomeText,
         "This wizard will guide you through the process of extracting your encrypted files.");
    text(IdFileCount, "Click Next to continue");
    text(IdDestinationText,
         "Please select the destination folder to where your files will be extracted to.");
    auto* destRow = new wxBoxSizer(wxHORIZONTAL);
    m_destinationEdit = new CDimEditCtrlLight(this, IdDestination);
    m_destinationEdit->SetDimText("Enter a destination folder");
    m_browse = new wxButton(this, IdBrowse, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxBU_EXACTFIT);
    m_browse->SetBitmap(Picture("browse.png"));
    destRow->Add(m_destinationEdit, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    destRow->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL);
    page->Add(destRow, 0, wxEXPAND | wxBOTTOM, FromDIP(8));
    text(IdOptionsText,
         "Tresora 2 will automatically overwrite existing files that have the same filename as "
         "the file you are extracting.  If you choose not to overwrite and Tresora 2 detects a "
         "file with the same name the encrypted file will not be extracted.");
    m_overwriteCheck = new wxCheckBox(this, IdOverwrite, "Overwrite existing files");
    m_overwriteCheck->SetValue(true);
    page->Add(m_overwriteCheck, 0, wxBOTTOM, FromDIP(8));
    text(IdPasswordText,
         "Please enter the password that was used to create the self-extracting file.");
    auto* passRow = new wxBoxSizer(wxHORIZONTAL);
    m_password = new CDimEditCtrlLight(this, IdPassword, wxTE_PASSWORD);
    m_password->SetDimText("Enter Password");
    m_hint = new wxButton(this, IdHint, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxBU_EXACTFIT);
    m_hint->SetBitmap(Picture("hint.png"));
    m_hint->SetToolTip("View password hint");
    passRow->Add(m_password, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    passRow->Add(m_hint, 0, wxALIGN_CENTER_VERTICAL);
    page->Add(passRow, 0, wxEXPAND | wxBOTTOM, FromDIP(8));

    auto* result = new wxBoxSizer(wxHORIZONTAL);
    m_warning = new wxStaticBitmap(this, IdWarningPicture, Picture("warning.png"));
    m_tick = new wxStaticBitmap(this, IdTickPicture, Picture("tick.png"));
    m_summary = new wxStaticText(this, IdSummary, "Static");
    result->Add(m_warning, 0, wxRIGHT, FromDIP(8));
    result->Add(m_tick, 0, wxRIGHT, FromDIP(8));
    result->Add(m_summary, 1, wxALIGN_CENTER_VERTICAL);
    page->Add(result, 0, wxEXPAND | wxBOTTOM, FromDIP(8));

    page->AddStretchSpacer();
    m_progressLabel = new wxStaticText(this, IdProgressLabel, "Extracting....");
    page->Add(m_progressLabel, 0, wxEXPAND | wxBOTTOM, FromDIP(4));
    m_progress = new CTextProgressCtrl(this, IdProgress, wxDefaultPosition, FromDIP(wxSize(-1, 18)));
    m_progress->SetStep(1);
    page->Add(m_progress, 0, wxEXPAND | wxBOTTOM, FromDIP(4));
    m_line = new wxStaticText(this, IdLine, "Click Next to continue");
    page->Add(m_line, 0, wxEXPAND);
    return page;
}

wxSizer* CExtractorDlg::MakeButtons() {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_cancel = new wxButton(this, IdCancel, "Cancel");
    m_cancel->SetBitmap(Picture("cancel.png"));
    m_viewErrors = new wxButton(this, IdViewErrors, "View Errors");
    m_previous = new wxButton(this, IdPrevious, "Previous");
    m_previous->SetBitmap(Picture("previous.png"));
    m_next = new wxButton(this, IdNext, "Next");
    m_next->SetBitmapPosition(wxRIGHT);
    m_next->SetDefault();
    buttons->Add(m_cancel, 0);
    buttons->AddStretchSpacer();
    buttons->Add(m_viewErrors, 0, wxRIGHT, FromDIP(4));
    buttons->Add(m_previous, 0, wxRIGHT, FromDIP(4));
    buttons->Add(m_next, 0);
    return buttons;
}

void CExtractorDlg::OnPaintHeader(wxPaintEvent&) {
    wxPaintDC dc(m_header);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString text = "Extract encrypted files";
    wxRect area(FromDIP(10), FromDIP(10), FromDIP(150), FromDIP(24));
    area.width = std::max(area.width, dc.GetTextExtent(text).x);
    dc.DrawLabel(text, area, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

// Shows and enables together, so a control left off the page can be neither seen nor used. An id
// with no window is passed over.
void CExtractorDlg::ShowControl(int id, bool show) {
    if (wxWindow* w = wxWindow::FindWindow(id)) {
        w->Show(show);
        w->Enable(show);
    }
}

void CExtractorDlg::ShowPage() {
    const ExtractorPageLayout l = ExtractorPages::Layout(m_page);
    // Walks all the page controls rather than just those in the layout, so that the previous
    // page's controls are hidden in the same pass.
    for (int id : ExtractorPages::PageControls())
        ShowControl(id, std::find(l.controls.begin(), l.controls.end(), id) != l.controls.end());
    m_title->SetLabel(W(l.title));
    for (int i = 0; i < 5; ++i) {
        // Based on the title's font each time, with the weight set both ways, so the step that was
        // bold before returns to normal.
        wxFont f = m_title->GetFont();
        f.SetWeight(IdStepWelcome + i == l.boldStep ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
        m_steps[i]->SetFont(f);
    }
    m_line->SetLabel(W(l.line));
    m_line->Show(!l.line.empty());
    m_previous->Enable(l.previousEnabled);
    // Only ExtractFiles shows the bar, while a run is on.
    m_progress->Hide();
    if (l.hidesResults) {
        m_viewErrors->Hide();
        m_warning->Hide();
        m_tick->Hide();
        m_summary->Hide();
        m_progressLabel->Hide();
    }
    // A page that is neither the results page nor marked hidesResults loses the pictures and the
    // summary, but View Errors and the progress label stay as they were. The results page rebuilds
    // its state from m_run instead.
    const bool results = m_page == PageResults;
    if (!results && !l.hidesResults) {
        m_warning->Hide();
        m_tick->Hide();
        m_summary->Hide();
    } else if (results) {
        // As the last run left them.
        m_summary->Show(!m_run.Summary().empty());
        m_warning->Show(m_run.Picture() == ExtractorPicture::Warning);
        m_tick->Show(m_run.Picture() == ExtractorPicture::Tick);
        m_viewErrors->Show(m_run.ShowsViewErrors());
    }
    m_next->SetLabel(W(l.nextLabel));
    m_next->SetBitmap(Picture(l.nextPicture));
    m_next->SetBitmapPosition(wxRIGHT);
    if (l.focus)
        if (wxWindow* w = wxWindow::FindWindow(l.focus)) {
            // Focus goes to the inner text control of the edit; a focus id of 0, or one naming
            // another kind of control, leaves the focus alone.
            if (auto* edit = dynamic_cast<CDimEditCtrlLight*>(w)) edit->GetTextCtrl()->SetFocus();
        }
    Layout();
    Refresh();
    Update();
}

void CExtractorDlg::OnNext() {
    // A click can arrive from inside ExtractFiles, while its callback pumps messages; without this
    // test a second run could start within the first.
    if (m_run.IsRunning()) return;
    // The edit is read only on its own page; on the others m_destination keeps the folder accepted
    // earlier.
    if (m_page == PageDestination)
        m_destination = m_destinationEdit->GetValue().utf8_string();
    switch (ExtractorPages::CheckNext(m_page, m_reader.GetEntryCount(), m_listDamaged,
                                      m_destination)) {
        case ExtractorPages::NextAction::NoFiles:
            wxMessageBox(kNoFilesMessage, W(Caption()), wxOK | wxICON_ERROR, this);
            return;
        case ExtractorPages::NextAction::DamagedList:
            wxMessageBox(kDamagedListMessage, W(Caption()), wxOK | wxICON_ERROR, this);
            return;
        case ExtractorPages::NextAction::BadDestination:
            wxMessageBox(kBadDestinationMessage, W(Caption()), wxOK | wxICON_ERROR, this);
            m_destinationEdit->GetTextCtrl()->SetFocus();
            return;
        case ExtractorPages::NextAction::Run:
            m_line->Hide();
            // False means the password was empty and no run took place, so the page stays for
            // another try. A run with failed files still returns true and leads on to the results.
            if (!ExtractFiles()) {
                m_password->GetTextCtrl()->SetFocus();
                return;
            }
            // Set when the user cancelled or closed during the run. The dialog ends only now
            // because m_run is its member and had to return first.
            if (m_closeAfterRun) {
                EndDialogWith(this, wxID_CANCEL);
                return;
            }
            break;
        case ExtractorPages::NextAction::Finish: {
            const CString folder = ExtractorPages::AbsoluteFolder(m_destination);
            if (Opener())
                Opener()(folder);
            else
                OpenUrl(folder);
            EndDialogWith(this, wxID_OK);
            return;
        }
        case ExtractorPages::NextAction::Advance:
            if (m_page == PageDestination) {
                m_destination = ExtractorPages::AbsoluteFolder(m_destination);
                m_destinationEdit->SetValue(W(m_destination));
            }
            break;
    }
    // Only Advance and a run that is not closing the dialog get here; every other outcome has
    // returned with the page unchanged.
    ++m_page;
    ShowPage();
}

// The second test keeps m_page from being stepped back past the welcome page.
void CExtractorDlg::OnPrevious() {
    if (m_run.IsRunning() || m_page == PageWelcome) return;
    --m_page;
    ShowPage();
}

void CExtractorDlg::OnCancelButton() {
    if (m_run.IsRunning()) {
        // Stops after the entry in hand; the dialog ends when the run has cleaned up.
        m_closeAfterRun = true;
        // Once Run has returned to ExtractFiles, OnNext finds m_closeAfterRun set and ends the
        // dialog.
        m_run.Cancel();
        return;
    }
    EndDialogWith(this, wxID_CANCEL);
}

// A close that can be refused is turned into a cancel while files are being extracted. When idle,
// closing gives the same wxID_CANCEL result as the Cancel button.
void CExtractorDlg::OnClose(wxCloseEvent& event) {
    if (m_run.IsRunning() && event.CanVeto()) {
        event.Veto();
        OnCancelButton();
        return;
    }
    EndDialogWith(this, wxID_CANCEL);
}

void CExtractorDlg::OnBrowseDestination() {
    CString chosen;
    if (BrowseForFolder(nullptr, kBrowseTitle, chosen, m_destinationEdit->GetValue().utf8_string())) {
        m_destination = chosen;
        m_destinationEdit->SetValue(W(chosen));
    }
}

// Works by toggling: the box and the flag both start true and each user click changes both once.
// Calling SetValue on the box elsewhere would put them out of step, since it sends no event.
void CExtractorDlg::OnOverwriteClicked() { m_overwrite = !m_overwrite; }

void CExtractorDlg::OnViewHint() {
    const CString hint = m_reader.GetHint();
    if (!hint.empty())
        wxMessageBox(W(hint), kProductTitle, wxOK | wxICON_INFORMATION, this);
    else
        wxMessageBox(kNoHintMessage, W(Caption()), wxOK | wxICON_WARNING, this);
}

void CExtractorDlg::OnViewErrors() {
    m_errorsShown = !m_errorsShown;
    GetSizer()->Show(m_errorsSizer, m_errorsShown);
    Layout();
    Fit();
}

// Leaves Cancel alone, as it has to work during a run. Enabling turns Previous on whatever the
// page; the ShowPage that follows sets it as the layout says.
void CExtractorDlg::EnableInputs(bool enable) {
    for (wxWindow* w : {(wxWindow*)m_browse, (wxWindow*)m_destinationEdit, (wxWindow*)m_password,
                        (wxWindow*)m_overwriteCheck})
        w->Enable(enable);
    // A run is never started twice nor its page changed under it.
    m_next->Enable(enable);
    m_previous->Enable(enable);
}

bool CExtractorDlg::ExtractFiles() {
    m_viewErrors->Hide();
    m_warning->Hide();
    m_tick->Hide();
    const Tresora::Platform::Secret password = Tresora::UI::SecretFieldText(m_password->GetTextCtrl());
    if (password.empty()) {
        wxMessageBox(kEmptyPasswordMessage, W(Caption()), wxOK | wxICON_ERROR, this);
        m_line->Show();
        Layout();
        return false;
    }
    EnableInputs(false);
    // Rows of an earlier run would otherwise stand above the new ones.
    m_errors->DeleteAllItems();
    // At least 1, so an archive with no entries gives the range 0 to 1 rather than an empty one.
    m_progress->SetRange(0, std::max(1, m_reader.GetEntryCount()));
    m_progress->Show();
    m_progress->SetPos(0);
    Layout();

    ExtractionRun::Outcome outcome =
        m_run.Run(m_destination, password.Str(), m_overwrite, [this](const ExtractionRun& run) {
            m_progressLabel->SetLabel(W(run.Label()));
            m_progressLabel->Show(!run.Label().empty());
            m_progress->SetRange(0, std::max(1, run.Count()));
            m_progress->SetPos(run.Position());
            Layout();
            // Comes last, so that the new label and position can be painted, and lets a click on
            // Cancel reach OnCancelButton while Run is still on the stack.
            Tresora::PumpWaitingMessages();
        });

    m_progressLabel->Hide();
    m_progress->Hide();
    m_progress->SetPos(0);
    m_destinationEdit->SetValue(W(ExtractorPages::AbsoluteFolder(m_destination)));
    EnableInputs(true);
    // Rows go in at the end: with two already listed, the next is inserted at index 2, and the
    // returned index places its result in column 1.
    for (const ExtractionRun::Row& row : m_run.Rows()) {
        long item = m_errors->InsertItem(m_errors->GetItemCount(), W(row.path));
        m_errors->SetItem(item, 1, W(row.result));
    }
    m_viewErrors->Show(m_run.ShowsViewErrors());
    m_warning->Show(m_run.Picture() == ExtractorPicture::Warning);
    m_tick->Show(m_run.Picture() == ExtractorPicture::Tick);
    m_summary->SetLabel(W(m_run.Summary()));
    m_summary->Show();
    Layout();
    (void)outcome;
    return true;
}

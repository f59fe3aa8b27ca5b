/*
 * Builds the provider dialog and keeps the picture, the record of it in m_shown and the choice
 * flag of each provider in step. The constructor lays out the buttons with provisional pictures,
 * then ShowProviderStates detects the clients and takes the choices from the settings. After that
 * each click goes through Toggle, which changes picture and flag together. The arrays and Choice
 * go by provider index, while the row on screen has its own order.
 */
#include "app/cloud/ui/CloudSelectionDlg.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "core/net/HelpLauncher.h"
#include "core/ui/DialogHelpers.h"
#include "app/cloud/CloudProviderManager.h"
#include "app/cloud/CloudPane.h"
#include "app/cloud/ui/CloudUiResources.h"
#include "core/ui/UiResources.h"

namespace Tresora::UI {

namespace {

// Both tables are indexed by provider index, so their entries must stay in the same order as each
// other and as the manager's constants.
constexpr const char* kNames[4] = {"Dropbox", "Google Drive", "OneDrive", "Dropbox Business"};
constexpr const char* kPictures[4] = {"cloud-dropbox.png", "cloud-google-drive.png",
                                      "cloud-onedrive.png", "cloud-dropbox-business.png"};

wxImage Embedded(const char* name) {
    return BitmapFromPng(FindCloudUiResource(name)).ConvertToImage();
}

// Scales only when the size differs, so a picture that already fits keeps its pixels. An image
// that failed to load skips Rescale, which needs a valid one.
wxBitmap Sized(wxImage image, const wxSize& size) {
    if (image.IsOk() && image.GetSize() != size)
        image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

}  // namespace

// Composes the picture from two embedded images at their native size and scales the result once,
// so the service's picture keeps its proportion to the face at every DPI.
wxBitmap CloudSelectionDlg::ProviderPicture(int index, Picture picture, const wxSize& size) {
    // The button's face for the state, the service's picture in its middle, greyed while the
    // service is not installed.
    const bool installed = picture != Picture::NotInstalled;
    wxImage face = Embedded(picture == Picture::On ? "cloud-button-on.png"
                           : installed            ? "cloud-button-off.png"
                                                  : "cloud-button-absent.png");
    wxImage service = Embedded(kPictures[index]);
    if (!installed) service = service.ConvertToDisabled();
    // Half the difference in size centres the picture: on a face 148 wide, a picture 48 wide
    // starts at x = 50. Blending keeps the face visible through the picture's transparent parts.
    face.Paste(service, (face.GetWidth() - service.GetWidth()) / 2,
               (face.GetHeight() - service.GetHeight()) / 2, wxIMAGE_ALPHA_BLEND_COMPOSE);
    return Sized(face, size);
}

// The controls are created as children of the dialog, which deletes them; the pointers kept in
// members are only for access.
CloudSelectionDlg::CloudSelectionDlg(wxWindow* parent, std::function<void(int)> help)
    : wxDialog(parent, wxID_ANY, "Tresora 2 Professional", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_help(std::move(help)) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* headingRow = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmap heading = Sized(Embedded("cloud-secure.png"), FromDIP(wxSize(48, 48)));
    headingRow->Add(new wxStaticBitmap(this, wxID_ANY, heading),
                    0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(10));
    m_heading = new wxStaticText(this, IdCloudHeading, "Secure your Cloud");
    headingRow->Add(m_heading, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(headingRow, 0, wxALL, FromDIP(10));

    m_description = new wxStaticText(
        this, IdCloudDescription,
        "Add an extra security layer to your cloud storage and encrypt your files directly from "
        "your library. Tresora 2 Professional integrates fully with Dropbox, Dropbox Business, "
        "Google Drive and Microsoft OneDrive.");
    top->Add(m_description, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));

    // Left to right: Google Drive, Dropbox, OneDrive, Dropbox Business.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Each entry pairs a provider index with its control id, so the order on screen can change
    // without touching the arrays, which are filled by index.
    const std::pair<int, int> order[4] = {{CloudProviderManager::kGoogleDrive, IdCloudGoogleDrive},
                                          {CloudProviderManager::kDropBox, IdCloudDropBox},
                                          {CloudProviderManager::kOneDrive, IdCloudOneDrive},
                                          {CloudProviderManager::kDropBoxBusiness,
                                           IdCloudDropBoxBusiness}};
    const wxSize buttonSize = FromDIP(wxSize(148, 120));
    // The Off picture is provisional, but its size matters: ShowPicture later takes the size for
    // new pictures from the bitmap already on the button.
    for (const auto& [index, id] : order) {
        auto* button =
            new wxBitmapButton(this, id, ProviderPicture(index, Picture::Off, buttonSize),
                               wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
        button->SetBackgroundColour(*wxWHITE);
        button->SetCursor(wxCursor(wxCURSOR_HAND));
        button->SetToolTip(kNames[index]);
        // A plain copy, because C++17 does not let a lambda capture a structured binding; it is
        // captured by value since the click comes long after the loop has ended.
        const int i = index;
        button->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { Toggle(i); });
        m_buttons[index] = button;
        // The service's name under its button.
        m_names[index] = new wxStaticText(this, wxID_ANY, kNames[index]);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(button, 0, wxALIGN_CENTER_HORIZONTAL);
        column->Add(m_names[index], 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, FromDIP(2));
        row->Add(column, 0, wxALL, FromDIP(4));
    }
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, FromDIP(12));

    top->Add(new wxStaticText(this, IdCloudNote,
                              "*To begin using cloud integration you must have at least 1 "
                              "service installed on your computer."),
             0, wxLEFT | wxRIGHT, FromDIP(10));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmap helpPicture = Sized(Embedded("cloud-help.png"), FromDIP(wxSize(20, 20)));
    auto* helpButton = new wxBitmapButton(this, IdCloudHelp, helpPicture,
                                          wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    helpButton->SetCursor(wxCursor(wxCURSOR_HAND));
    helpButton->SetBackgroundColour(*wxWHITE);
    helpButton->SetToolTip("Help");
    helpButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_help)
            m_help(kCloudHelpTopic);
        else
            HelpLauncher().ShowHelpTopic(kCloudHelpTopic);
    });
    buttons->Add(helpButton, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "&OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, FromDIP(6));
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"));
    top->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(10));

    // The order counts: the fonts must be set before the text is wrapped, since they decide where
    // lines break, and the wrapping must be done before the sizer fits the dialog to its height.
    // Wrapping at the width of the button row keeps the long text from widening the dialog.
    LayoutForDpi();
    m_description->Wrap(row->GetMinSize().x);
    SetSizerAndFit(top);
    // Can follow the fitting because the new pictures have the size of the provisional ones, so
    // the layout stays valid.
    ShowProviderStates();
    CentreOnParent();
}

// Returns a reference so that callers can both read and set the flag. Index 3 is served by the
// default branch, as is any other number, so callers must keep to 0 to 3.
bool& CloudSelectionDlg::Choice(int index) {
    switch (index) {
        case CloudProviderManager::kDropBox: return dropBox;
        case CloudProviderManager::kGoogleDrive: return googleDrive;
        case CloudProviderManager::kOneDrive: return oneDrive;
        default: return dropBoxBusiness;
    }
}

void CloudSelectionDlg::ShowPicture(int index, Picture picture) {
    m_shown[index] = picture;
    wxBitmapButton* b = m_buttons[index];
    const wxBitmap bmp = ProviderPicture(index, picture, b->GetBitmap().GetSize());
    b->SetBitmap(bmp);
    // The disabled state gets the same bitmap, as ProviderPicture has already greyed the service
    // of a client that was not found.
    b->SetBitmapDisabled(bmp);
    b->Refresh();
}

void CloudSelectionDlg::ShowProviderStates() {
    // Detected afresh each time the dialog opens.
    for (int i = 0; i < 4; ++i) {
        const bool on = CloudProviderSettingOn(i);
        if (CloudProviderManager::CreateProvider(i)->Detect()) {
            ShowPicture(i, on ? Picture::On : Picture::Off);
        } else {
            ShowPicture(i, Picture::NotInstalled);
            // Disabling the button blocks the mouse and the keyboard; Toggle checks m_shown as
            // well.
            m_buttons[i]->Disable();
            m_names[i]->Disable();
        }
        // Whether or not the client was found: OK then changes nothing for it.
        Choice(i) = on;
    }
}

// The picture is chosen from the flag's old value and the flag flipped afterwards: a provider that
// was off shows On, then its flag becomes true. Swapping the two steps would show the opposite of
// the choice.
void CloudSelectionDlg::Toggle(int index) {
    if (m_shown[index] == Picture::NotInstalled) return;
    bool& chosen = Choice(index);
    ShowPicture(index, chosen ? Picture::Off : Picture::On);
    chosen = !chosen;
}

void CloudSelectionDlg::LayoutForDpi() {
    wxFont heading, description;
    // A font that could not be created is not applied, and the text keeps the dialog's default
    // font.
    if (CreateDpiScaledFont(heading, 22)) m_heading->SetFont(heading.Bold());
    if (CreateDpiScaledFont(description, 16)) m_description->SetFont(description);
}

}  // namespace Tresora::UI

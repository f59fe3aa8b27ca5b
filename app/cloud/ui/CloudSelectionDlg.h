#pragma once
// The dialog in which the user switches the cloud providers on and off: one large picture
// button per provider. A provider whose client was not found shows its not-installed picture
// and cannot be clicked; the others toggle between their off and on pictures. The dialog only
// records the choices; the tree pane reads them after OK.
#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <functional>

class wxBitmapButton;
class wxStaticText;

namespace Tresora::UI {

enum CloudSelectionIds {
    IdCloudHeading = 1064,
    IdCloudDropBox = 1066,
    IdCloudGoogleDrive = 1067,
    IdCloudHelp = 1068,
    IdCloudOneDrive = 1069,
    IdCloudDropBoxBusiness = 1070,
    IdCloudDescription = 1071,
    IdCloudNote = 1072,
};

inline constexpr int kCloudHelpTopic = 14;

class CloudSelectionDlg : public wxDialog {
public:
    enum class Picture { Off, NotInstalled, On };

    // help opens a help topic; empty: the online help.
    explicit CloudSelectionDlg(wxWindow* parent, std::function<void(int)> help = {});

    // The choices, set from the settings when the dialog opens.
    bool googleDrive = false;
    bool dropBox = false;
    bool oneDrive = false;
    bool dropBoxBusiness = false;

    // The picture a provider button shows (by provider index: 0 Dropbox, 1 Google Drive,
    // 2 OneDrive, 3 Dropbox Business).
    Picture ShownPicture(int index) const { return m_shown[index]; }
    wxBitmapButton* ProviderButton(int index) const { return m_buttons[index]; }
    // A provider's picture for its button, of the given size.
    static wxBitmap ProviderPicture(int index, Picture picture, const wxSize& size);

private:
    void ShowProviderStates();
    void ShowPicture(int index, Picture picture);
    void Toggle(int index);
    bool& Choice(int index);
    void LayoutForDpi();

    wxBitmapButton* m_buttons[4] = {};
    wxStaticText* m_names[4] = {};
    Picture m_shown[4] = {Picture::NotInstalled, Picture::NotInstalled, Picture::NotInstalled,
                          Picture::NotInstalled};
    wxStaticText* m_heading = nullptr;
    wxStaticText* m_description = nullptr;
    std::function<void(int)> m_help;
};

}  // namespace Tresora::UI

#pragma once
// What the library's dialogs share: the base dialog (white, Escape and the close box go to one
// cancel handler), the owner of parentless dialogs, image buttons, header rows, the password
// checks shown as message boxes and the show/hide setting applied to password fields.
#include <wx/bmpbuttn.h>
#include <wx/dialog.h>

#include "core/settings/CRegValueBase.h"
#include "core/ui/WxSecret.h"
#include "platform/CString.h"
#include "portico/PasswordChecks.h"

class CDimEditCtrl;
class wxButton;
class wxSizer;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

namespace Tresora::UI {

// The window that owns a dialog the caller gave no parent: the active window, else the
// application's top window (may be null).
wxWindow* DefaultOwner(wxWindow* parent = nullptr);

// A dialog of the library: white, laid out with sizers in its constructor; Escape and the
// close box call OnCancelRequest (which ends it with wxID_CANCEL unless overridden).
class PorticoDialog : public wxDialog {
public:
    PorticoDialog(wxWindow* parent, const wxString& title);

protected:
    virtual void OnCancelRequest();
    // Ends the dialog with code, modal or not.
    void EndWith(int code);
};

// A button with a picture of the library and a text (empty for a picture only).
wxButton* MakeImageButton(wxWindow* parent, int id, const wxString& label, int bitmapId,
                          const CString& tooltip = CString(), bool borderless = false);
// The button row of the password dialogs, added to top: Help (a picture) at the left;
// Random, Keyfile, the dialog's own OK button (the default one) and Cancel at the right.
struct PasswordButtonRow {
    wxButton* help;
    wxButton* random;
    wxButton* keyFile;
    wxButton* ok;
    wxButton* cancel;
};
PasswordButtonRow AddPasswordButtonRow(wxWindow* parent, wxSizer* top, const CString& randomTip,
                                       const CString& keyFileTip, const wxString& okText, int okBitmapId);
// Gives a window a tooltip with the product title as its title line.
void SetTitledToolTip(wxWindow* window, const CString& tip);

// A header row: the picture (none when 0) and the title text.
wxSizer* MakeHeaderRow(wxWindow* parent, int bitmapId, const wxString& title,
                       wxStaticBitmap** picture = nullptr, wxStaticText** text = nullptr);

// The strength display of a password dialog: a framed group "Password Strength" (id 1056)
// with the level picture, the level label (Arial of the DPI class's height) and the advice.
struct StrengthDisplay {
    wxSizer* sizer;
    wxWindow* frame;
    wxStaticBitmap* picture;
    wxStaticText* level;
    wxStaticText* advice;
    void Show(bool show);
};
StrengthDisplay MakeStrengthDisplay(wxWindow* parent, int pictureId, int levelId,
                                    const char* levelText, int wrap);

// The UTF-8 text of a field that holds no password (hint, location, name); a password field
// is read with SecretFieldText.
CString FieldText(const wxTextCtrl* field);
CString FieldText(const CDimEditCtrl* field);

// The "ShowPassword" setting, read at every use.
CRegDWORD ShowPasswordSetting();

// Shows a failed check as a warning box titled with the product title (information icon when
// asked) and moves the focus to focusWindow. Returns result.ok.
bool ReportCheck(const CheckResult& result, wxWindow* focusWindow, bool information = false);

// The password check of the dialogs, shown: see ValidateCredentialsText.
bool ValidateCredentials(wxWindow* owner, const CString& password, const CString& confirmation,
                         wxWindow* passwordEdit, int mode);

// Masks or shows both fields by the setting; when masking outside modes 1 and 3 the
// confirmation field and the owner's label 6006 are enabled and shown.
void ApplyShowPassword(wxWindow* owner, CRegDWORD& showPassword, CDimEditCtrl* password,
                       CDimEditCtrl* confirmation, int mode);

// The show/hide button was pressed: the setting flips (written at once) and the button's
// picture follows. The caller applies it to its fields.
void ToggleShowPassword(CRegDWORD& showPassword, wxButton* button);

// Runs the generator and puts its password into both fields; false when it was cancelled.
bool FillWithRandomPassword(wxWindow* owner, CDimEditCtrl* password, CDimEditCtrl* confirmation);

// The picture of the show/hide button for the setting.
void UpdateShowHideButton(wxButton* button, unsigned long showPassword);

}  // namespace Tresora::UI

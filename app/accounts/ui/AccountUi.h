#pragma once
// Pieces the logon area's windows share, and the logon gate of the main program's start-up.
#include <wx/dialog.h>
#include <wx/bmpbndl.h>
#include <wx/panel.h>

#include <string_view>

#include "app/accounts/ResetController.h"
#include "platform/CString.h"
#include "core/ui/WxPrompt.h"

class wxTextCtrl;

namespace Tresora::UI {

wxString Wx(const CString& text);
CString FromWx(const wxString& text);
// A picture embedded in the logon area's windows (flags and choice marks) or in the dialog
// library's set (buttons, strength images), drawn at the display's scale; an empty bundle
// when there is none.
wxBitmapBundle AccountBitmap(std::string_view name);

// The dialog's top band: the product's name on a blue band. With drag, pressing the left
// button in it lets the window manager move the window.
class TitleBand : public wxPanel {
public:
    TitleBand(wxWindow* parent, const CString& subtitle, bool drag);

private:
    void OnPaint(wxPaintEvent&);
    void OnLeftDown(wxMouseEvent& event);
    CString m_subtitle;
};

// Lets the window manager move window from a mouse press at screen position.
void BeginMoveDrag(wxWindow* window, const wxPoint& screen, int button);
// Shows (true) or masks the text of a password field.
void SetPasswordVisible(wxTextCtrl* text, bool visible);

// The store's windows, as AccountStore and ResetController ask for them.
class WxAccountDialogs : public Tresora::Accounts::ResetDialogs {
public:
    explicit WxAccountDialogs(wxWindow* parent = nullptr) : m_parent(parent) {}
    bool RunLogon(const CString& accountFolder, Platform::Secret& password) override;
    bool RunFirstUser(Platform::Secret& password, CString& hint) override;
    void ShowMessage(const CString& text) override;
    bool AskYesNo(const CString& text) override;

private:
    wxWindow* m_parent;
};

// The logon over the process's account store, for the start-up and for the library lock
// (which first forgets the password with AccountStore::LogOff): 3 when the user logged on,
// password and hint cached; 4 otherwise.
int RunAccountLogon(wxWindow* parent = nullptr);

// The logon gate of the start-up: the logon when the account file exists, else the first
// user. A second name left by an unfinished reset is shredded first. Without a home folder a
// message says so and the gate stays shut. True when the user got in.
bool RunAccountLogonGate();

}  // namespace Tresora::UI

/*
 * Turns the account store's requests for a password, a message or a yes/no answer into modal
 * windows, and holds the text conversion, title band and window dragging that the logon area's
 * windows share. The start-up gate first needs a home folder, then clears what a reset left
 * behind, and only then picks between logging on and creating the first user. The password windows
 * fill their output parameters after OK alone, so a cancel leaves the caller's values as they
 * were.
 */
#include "app/accounts/ui/AccountUi.h"

#include <gtk/gtk.h>
#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "app/accounts/ui/AccountUiResources.h"
#include "app/accounts/ui/LogonDlg.h"
#include "app/accounts/ui/NewUserDlg.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/UiResources.h"

namespace Tresora::UI {

// The byte count is passed along, so the text need not end in a zero byte. Bytes that are not
// valid UTF-8 give an empty wxString.
wxString Wx(const CString& text) { return wxString::FromUTF8(text.data(), text.size()); }

CString FromWx(const wxString& text) {
    // The named buffer keeps the UTF-8 bytes alive while the CString is built from them.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return CString(utf8.data(), utf8.length());
}

wxBitmapBundle AccountBitmap(std::string_view name) {
    return PictureBundle(FindAccountUiResource, name);
}

TitleBand::TitleBand(wxWindow* parent, const CString& subtitle, bool drag)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 50)), m_subtitle(subtitle) {
    // wxAutoBufferedPaintDC requires this style; OnPaint then has to cover the whole client area
    // itself, which the gradient does.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(300, 50));
    Bind(wxEVT_PAINT, &TitleBand::OnPaint, this);
    if (drag) Bind(wxEVT_LEFT_DOWN, &TitleBand::OnLeftDown, this);
}

void TitleBand::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxRect r = GetClientRect();
    dc.GradientFillLinear(r, wxColour(18, 64, 122), wxColour(52, 120, 196), wxEAST);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFont(wxFontInfo(14).FaceName(GetDialogFontName()).Bold()));
    dc.DrawText(kProductTitle, 14, 6);
    dc.SetFont(wxFont(wxFontInfo(9).FaceName(GetDialogFontName())));
    dc.DrawText(Wx(m_subtitle), 15, 29);
}

// The event's position is relative to the band, while the window manager expects screen
// coordinates. Button 1 is the left one, matching the bound event.
void TitleBand::OnLeftDown(wxMouseEvent& event) {
    BeginMoveDrag(wxGetTopLevelParent(this), ClientToScreen(event.GetPosition()), 1);
}

// The handle is cast to a GtkWindow, so window has to be a top-level one. A null window, or one
// whose widget does not exist yet, is ignored.
void BeginMoveDrag(wxWindow* window, const wxPoint& screen, int button) {
    if (!window || !window->GetHandle()) return;
    gtk_window_begin_move_drag(GTK_WINDOW(window->GetHandle()), button, screen.x, screen.y,
                               GDK_CURRENT_TIME);
}

void SetPasswordVisible(wxTextCtrl* text, bool visible) {
    GtkWidget* widget = text ? text->GetHandle() : nullptr;
    // Only a single-line field is a GtkEntry; for another kind of widget the call just repaints.
    // The text itself is not touched.
    if (widget && GTK_IS_ENTRY(widget)) gtk_entry_set_visibility(GTK_ENTRY(widget), visible);
    if (text) text->Refresh();
}

bool WxAccountDialogs::RunLogon(const CString& accountFolder, Platform::Secret& password) {
    LogonDlg dlg(m_parent, accountFolder);
    if (dlg.ShowModal() != wxID_OK) return false;
    // The dialog owns its secret and is destroyed on return, so the caller gets a clone of its
    // own.
    password = dlg.GetPassword().Clone();
    return true;
}

bool WxAccountDialogs::RunFirstUser(Platform::Secret& password, CString& hint) {
    NewUserDlg dlg(m_parent);
    if (dlg.ShowModal() != wxID_OK) return false;
    password = dlg.GetPassword().Clone();
    hint = dlg.GetHint();
    return true;
}

void WxAccountDialogs::ShowMessage(const CString& text) {
    wxMessageDialog box(m_parent, Wx(text), kProductTitle, wxOK | wxICON_EXCLAMATION);
    box.ShowModal();
}

bool WxAccountDialogs::AskYesNo(const CString& text) {
    wxMessageDialog box(m_parent, Wx(text), kProductTitle, wxYES_NO | wxICON_QUESTION);
    return box.ShowModal() == wxID_YES;
}

int RunAccountLogon(wxWindow* parent) {
    WxAccountDialogs dialogs(parent);
    return Tresora::Accounts::AccountStore::Instance().Logon(dialogs);
}

bool RunAccountLogonGate() {
    auto& store = Tresora::Accounts::AccountStore::Instance();
    WxAccountDialogs dialogs;
    if (store.GetFolder().empty()) {
        dialogs.ShowMessage("Your home folder could not be found, so Tresora 2 Professional "
                            "cannot keep its files. Please set HOME and start it again.");
        return false;
    }
    // This runs before the choice below, so the leftover goes whether a logon or a first user
    // follows.
    store.RemoveResetLeftover();
    if (!store.AccountFileExists()) return store.CreateFirstUser(dialogs);
    return RunAccountLogon() == 3;
}

}  // namespace Tresora::UI

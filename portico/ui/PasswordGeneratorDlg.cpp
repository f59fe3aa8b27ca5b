/*
 * Builds a random password from a length and a set of character classes and shows it in an
 * editable field. Changes to the length or the class boxes lead to Generate, which reads the
 * controls and overwrites the field; OnOk and OnCopy then read the field back, so manual edits
 * count. m_lastFailed carries the outcome of the last generation over to OnOk. Copies go through
 * CopyPasswordToClipboard, which arms a timer that outlives the dialog and later removes the
 * password from the clipboard.
 */
#include "portico/ui/PasswordGeneratorDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/valtext.h>

#include "core/ui/DialogHelpers.h"
#include "core/ui/WxPrompt.h"
#include "platform/Prompt.h"
#include "portico/BitmapIds.h"
#include "portico/ui/PorticoResources.h"

namespace Tresora::UI {


namespace {

// Clears the clipboard later when it still holds the copied password. One at a time: a new
// copy replaces the pending one.
class ClipboardClearer : public wxTimer {
public:
    // Starting a running wxTimer restarts it, so a second copy replaces both the remembered text
    // and the deadline.
    void Arm(std::string_view text) {
        m_text.Assign(text);
        StartOnce(kClipboardClearSeconds * 1000);
    }
    // Compares before clearing, so that something else copied in the meantime stays on the
    // clipboard.
    void Notify() override {
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data)) {
                wxString held = data.GetText();
                if (TakeSecret(held) == m_text) wxTheClipboard->Clear();
            }
            wxTheClipboard->Close();
        }
        // The remembered password is dropped whatever the comparison gave; the timer has no
        // further use for it.
        m_text.Clear();
    }

private:
    Tresora::Platform::Secret m_text;
};

// Kept outside the dialog so that the timer can still fire after the dialog has closed.
ClipboardClearer* g_clearer = nullptr;

}  // namespace

// The clipboard is opened and closed within this call, so Notify can open it again later. The
// timer is armed only when the data was really placed.
bool CopyPasswordToClipboard(const CString& text) {
    if (!wxTheClipboard->Open()) return false;
    wxTheClipboard->Clear();
    // SetData takes ownership of the data object, so it must not be deleted here, even on failure.
    const bool ok = wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
    wxTheClipboard->Close();
    // No Flush(): a clipboard manager would keep the password after we are gone.
    if (ok) {
        // Created on first use because a wxTimer needs the wxApp, which does not exist yet during
        // static initialization.
        if (!g_clearer) g_clearer = new ClipboardClearer;
        g_clearer->Arm(text);
    }
    return ok;
}

// Generate dereferences m_length, the class boxes and m_field, so the first call has to wait until
// all of them exist. It runs without messages, and the dialog opens with its field already filled
// from the default settings.
PasswordGeneratorDlg::PasswordGeneratorDlg(wxWindow* parent, bool closeMode, RandomSource source)
    : PorticoDialog(parent, "Random Password Generator"),
      m_closeMode(closeMode),
      m_source(std::move(source)) {
    const int dpiClass = GetDpiClass();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(MakeHeaderRow(this, dpiClass == 0 ? BmpHeaderRandomSmall : BmpHeaderRandomLarge,
                           " Random Password"),
             0, wxALL, 5);
    wxFont arial;
    CreateDpiScaledFont(arial, 16);
    auto* description = new wxStaticText(
        this, 1012,
        "Create highly secure passwords that are difficult to crack or guess. Just select the "
        "criteria for the passwords you need, and click Generate\n\nRemember, the more options "
        "you choose, the more secure the passwords will be.");
    if (arial.IsOk()) description->SetFont(arial);
    description->Wrap(440);
    top->Add(description, 0, wxLEFT | wxRIGHT, 10);

    auto* lengthRow = new wxBoxSizer(wxHORIZONTAL);
    lengthRow->Add(new wxStaticText(this, wxID_ANY, "Password length:"), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_length = new wxTextCtrl(this, 1008, "12", wxDefaultPosition, wxSize(50, -1), 0,
                              wxTextValidator(wxFILTER_DIGITS));
    // Two digits can be typed; the spin reaches 100. (GTK's own length limit would also cut
    // the spin's "100".)
    m_length->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        long from = 0, to = 0;
        m_length->GetSelection(&from, &to);
        // Selected characters are about to be replaced, so they do not count. With "12" and
        // nothing selected, 2 - 0 reaches the limit and the digit is swallowed by returning
        // without Skip; with both digits selected, 2 - 2 = 0 and the digit goes through.
        if (key >= '0' && key <= '9' && m_length->GetLastPosition() - (to - from) >= 2) return;
        // Keys other than digits, such as Backspace and the arrows, have to reach the control, or
        // it could not be edited.
        e.Skip();
    });
    lengthRow->Add(m_length, 0, wxALIGN_CENTER_VERTICAL);
    m_spin = new wxSpinButton(this, 1016, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    m_spin->SetRange(0, kGeneratorMaxLength);
    m_spin->SetValue(kGeneratorDefaultLength);
    lengthRow->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    top->Add(lengthRow, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* classes = new wxGridSizer(2, 4, 16);
    for (int c = 0; c < kGeneratorClassCount; ++c) {
        const GeneratorClassInfo& info = GeneratorClassOf(c);
        auto* box = new wxCheckBox(this, info.controlId,
                                   wxControl::EscapeMnemonics(wxString::FromUTF8(info.label)));
        box->SetValue(info.checkedAtStart);
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Generate(true); });
        // Stored by class index, the same index under which Generate fills its selected array.
        m_classes[size_t(c)] = box;
        classes->Add(box);
    }
    top->Add(classes, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* warningRow = new wxBoxSizer(wxHORIZONTAL);
    warningRow->Add(new wxStaticBitmap(this, wxID_ANY, LoadPorticoBitmap(BmpWarning)), 0,
                    wxRIGHT, 8);
    auto* advice = new wxStaticText(
        this, wxID_ANY,
        "Random passwords are extremely difficult to remember, please use an appropriate "
        "password manager or other secure mechanism to remember your generated password");
    advice->Wrap(400);
    warningRow->Add(advice, 1);
    top->Add(warningRow, 0, wxALL, 10);

    top->Add(new wxStaticText(this, wxID_ANY, "Password:"), 0, wxLEFT | wxRIGHT, 10);
    m_field = new wxTextCtrl(this, 1009, wxString(), wxDefaultPosition, wxSize(440, -1),
                             wxTE_CENTRE);
    if (arial.IsOk()) m_field->SetFont(arial);
    top->Add(m_field, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* copy = MakeImageButton(this, 1041, "Co&py to Clipboard", BmpCopy);
    auto* renew = MakeImageButton(this, 1005, "&New", BmpNew);
    auto* ok = MakeImageButton(this, wxID_OK, closeMode ? "Close" : "&Ok", BmpOk);
    // The id is not wxID_CANCEL, so wxDialog's built-in cancel handling does not apply and the
    // button depends on its own binding below.
    auto* cancel = MakeImageButton(this, 1007, "&Cancel", BmpCancel);
    buttons->Add(copy, 0);
    buttons->AddStretchSpacer();
    for (wxButton* b : {renew, ok, cancel}) buttons->Add(b, 0, wxLEFT, 6);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    if (closeMode) {
        cancel->Disable();
        cancel->Hide();
    }

    copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); });
    renew->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Generate(true); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelRequest(); });
    m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) {
        // ChangeValue sends no wxEVT_TEXT, so the handler of m_length stays quiet and a spin step
        // generates one password, not two.
        m_length->ChangeValue(wxString::Format("%d", e.GetPosition()));
        Generate(false);
    });
    // Typing passes through intermediate lengths, such as the 1 on the way to 16, so a failure
    // here must not interrupt with a prompt.
    m_length->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Generate(false); });

    Generate(false);
    SetSizerAndFit(top);
    CentreOnParent();
}

// The outcome is recorded even when no message is shown, because OnOk needs it to decide on
// acceptance. The field is overwritten on failure too, with whatever text the result carries.
void PasswordGeneratorDlg::Generate(bool withMessages) {
    bool selected[kGeneratorClassCount];
    for (int c = 0; c < kGeneratorClassCount; ++c) selected[c] = m_classes[size_t(c)]->GetValue();
    const int length = ParseGeneratorLength(m_length->GetValue().utf8_string());
    GenerationResult result = GeneratePassword(length, selected, m_source);
    m_lastFailed = !result.ok;
    if (!result.ok && withMessages)
        Tresora::Platform::ShowPrompt(result.message, kProductTitle,
                                      Tresora::Platform::PromptIcon::Exclamation);
    m_field->ChangeValue(wxString::FromUTF8(result.text));
    // The field now holds its own copy, so this one need not stay in memory.
    result.text.Wipe();
    // Lets the arrows continue from a typed length: after typing 20, the next step up gives 21. A
    // length above kGeneratorMaxLength leaves the spin where it was.
    if (m_spin && length <= kGeneratorMaxLength) m_spin->SetValue(length);
}

// Takes the text from the field, not from the last generation. When GeneratorCanAccept refuses it,
// the dialog simply stays open.
void PasswordGeneratorDlg::OnOk() {
    Tresora::Platform::Secret text = SecretFieldText(m_field);
    if (!GeneratorCanAccept(text.Str(), m_lastFailed)) return;
    // The copy has to come before the move below, which takes the text away.
    if (m_closeMode) CopyPasswordToClipboard(text.Str());
    m_password = std::move(text);
    EndWith(wxID_OK);
}

void PasswordGeneratorDlg::OnCopy() {
    CopyPasswordToClipboard(SecretFieldText(m_field).Str());
}

bool RunPasswordGenerator(wxWindow* parent, Tresora::Platform::Secret& password, bool closeMode) {
    PasswordGeneratorDlg dialog(DefaultOwner(parent), closeMode);
    if (dialog.ShowModal() != wxID_OK) return false;
    // The dialog and its Secret end with this function, and the getter gives only a const
    // reference, so the caller receives a clone.
    password = dialog.GetPassword().Clone();
    return true;
}

}  // namespace Tresora::UI

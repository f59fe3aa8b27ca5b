// Shows the dialogs of libPortico.so, linked as the main program links it.
//   portico_demo                            a window with a button per dialog and a core
//                                           password edit whose keyboard button loads the
//                                           library by name
//   portico_demo --dialog NAME [--mode N] [--ask 0|1]
//                                           shows one dialog and ends; NAME is credentials,
//                                           change, keyfile, generator, keyboard, email, sfx,
//                                           zip, sendto (--ask 0: destination only) or
//                                           options
// What a dialog returns is printed on standard output; a password only as its length.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/cmdline.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstring>

#include "core/protect/CredentialCache.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/GuiRuntime.h"
#include "platform/WipedBytes.h"
#include "portico/Portico.h"

namespace {

// Whether the last dialog shown was cancelled (the demo's exit status then says so).
bool g_cancelled = false;

// Besides printing, this records the outcome in g_cancelled, from which OnInit later derives the
// exit status. The flush makes the line visible at once even when the output goes to a pipe or
// file.
void Report(const char* dialog, bool ok, std::string_view password, const CString& hint) {
    g_cancelled = !ok;
    if (!ok) {
        std::printf("%s: cancelled\n", dialog);
    } else {
        std::printf("%s: OK, password of %zu bytes, hint \"%s\"\n", dialog, password.size(),
                    hint.c_str());
    }
    std::fflush(stdout);
}

// Runs one dialog by name; false for an unknown name.
bool RunDialog(const wxString& name, int mode, wxWindow* parent, bool ask = true) {
    Tresora::Platform::Secret password, old;
    CString hint, spare;
    bool flag = true;
    if (name == "credentials") {
        Tresora::Security::CredentialCache cache(false);
        Report("credentials",
               Tresora::UI::GetCredentials(&cache, mode, 0, password, hint, spare, flag), password.View(),
               hint);
    } else if (name == "change") {
        // The dialog runs in a statement of its own because C++ leaves the order of evaluating
        // arguments open, and password.View() must be taken after the dialog has written the
        // password.
        const bool ok = Tresora::UI::GetChangePasswordDetails(
            Tresora::UI::ePasswordChange(mode), 0, password, hint, old);
        Report("change", ok, password.View(), hint);
        // The old password is written only on OK, so its size means nothing after a cancel.
        if (ok) std::printf("change: current password of %zu bytes\n", old.size());
    } else if (name == "keyfile") {
        Report("keyfile", Tresora::UI::GetKeyFromFile(parent, 0, password, hint, mode), password.View(),
               hint);
    } else if (name == "generator") {
        Report("generator", CreateRandomPassword(parent, password, mode != 0), password.View(), hint);
    } else if (name == "keyboard") {
        // The keyboard function writes up to 512 bytes into the buffer it is given, so this size
        // must not shrink.
        Tresora::Platform::Wiped<char[512]> result;
        ShowVirtualKeyboardAndGetResult("", result.Get(), -1, -1);
        // The function returns nothing; a result of "-" is its sign for cancelled or not shown. An
        // empty view is then reported in place of that marker.
        const bool cancelled = std::strcmp(result.Get(), "-") == 0;
        Report("keyboard", !cancelled, cancelled ? std::string_view() : std::string_view(result.Get()), "");
    } else if (name == "options") {
        // This branch does not call Report, so g_cancelled stays as it was; with --dialog options
        // the program ends with 0.
        CipherOptions(mode != 0);
        std::printf("options: closed\n");
    } else if (name == "email" || name == "sfx" || name == "zip" || name == "sendto") {
        using Six = bool (*)(Tresora::Security::CredentialCache*, int, bool, CString&,
                             Tresora::Platform::Secret&, CString&);
        // Each of these functions has two overloads, and the cast to Six picks the one with six
        // arguments. The last case can only be sendto, since the condition above lets just four
        // names in.
        const Six run = name == "email" ? Six(&Tresora::UI::GetEmail)
                        : name == "sfx" ? Six(&Tresora::UI::GetSfx)
                        : name == "zip" ? Six(&Tresora::UI::GetZip)
                                        : Six(&Tresora::UI::GetSendTo);
        CString path;
        const bool ok = run(nullptr, mode, ask, path, password, hint);
        Report(name.utf8_str().data(), ok, password.View(), hint);
        if (ok) std::printf("%s: destination \"%s\"\n", name.utf8_str().data(), path.c_str());
    } else {
        // Nothing was shown and g_cancelled is unchanged. A cancelled dialog still returns true
        // below, so the caller can tell it from an unknown name.
        return false;
    }
    return true;
}

// The window of the demo when no dialog is named: a table of entries becomes a column of buttons,
// and each click runs one dialog through RunDialog with this frame as parent. The controls belong
// to their parent windows and the sizer to the panel, so nothing is deleted here.
class DemoFrame : public wxFrame {
public:
    DemoFrame() : wxFrame(nullptr, wxID_ANY, "Tresora 2 Professional - dialog library demo") {
        auto* panel = new wxPanel(this);
        panel->SetBackgroundColour(*wxWHITE);
        auto* top = new wxBoxSizer(wxVERTICAL);
        struct Entry {
            const char* label;
            const char* name;
            int mode;
        };
        // Each name must be one that RunDialog knows, because the click handler ignores its
        // result. The ask argument is not given, so the destination dialogs opened from here ask
        // for a password too.
        static const Entry entries[] = {
            {"Credentials: encrypt", "credentials", 0}, {"Credentials: decrypt", "credentials", 1},
            {"Credentials: view", "credentials", 3},    {"Change password", "change", 0},
            {"Key file", "keyfile", 0},                 {"Key file (password only)", "keyfile", 1},
            {"Random password", "generator", 0},        {"Random password tool", "generator", 1},
            {"On-screen keyboard", "keyboard", 0},       {"E-mail attachment", "email", 6},
            {"Self-extracting file", "sfx", 2},          {"Zip archive", "zip", 4},
            {"Send encrypted copies", "sendto", 0},      {"Send decrypted copies", "sendto", 1},
            {"Options", "options", 0},
        };
        for (const Entry& e : entries) {
            auto* button = new wxButton(panel, wxID_ANY, e.label);
            // The handler runs long after this loop, so it keeps its own copy of the entry.
            button->Bind(wxEVT_BUTTON,
                         [this, e](wxCommandEvent&) { RunDialog(e.name, e.mode, this); });
            top->Add(button, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
        }
        top->Add(new wxStaticText(panel, wxID_ANY, "The core's password edit (keyboard by name):"),
                 0, wxALL, 8);
        auto* edit = new CDimEditCtrlLight(panel, wxID_ANY, wxTE_PASSWORD);
        edit->SetDimText("Enter your password");
        edit->ShowVirtualKeyboard(true);
        top->Add(edit, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
        panel->SetSizer(top);
        // Comes after the last Add, since it fits the frame to the contents and makes that its
        // minimum size.
        top->SetSizeHints(this);
    }
};

// Chooses between two ways to run. With --dialog, OnInit shows that dialog itself, stores the
// status (0 OK, 1 cancelled, 2 unknown name) and OnRun merely returns it; otherwise OnInit opens
// the DemoFrame and OnRun enters the normal event loop.
class DemoApp : public wxApp {
public:
    bool OnInit() override {
        Tresora::UI::InstallGuiRuntime();
        // The base class's OnInit is not called, as its own command line parser would reject
        // options such as --dialog.
        wxCmdLineParser parser(argc, argv);
        parser.AddOption("", "dialog", "the dialog to show", wxCMD_LINE_VAL_STRING);
        parser.AddOption("", "mode", "its mode", wxCMD_LINE_VAL_NUMBER);
        parser.AddOption("", "ask", "destination dialogs: 1 asks the password", wxCMD_LINE_VAL_NUMBER);
        // Parse gives 0 only for a usable command line. Returning false ends the program before
        // OnRun.
        if (parser.Parse() != 0) return false;
        wxString name;
        long mode = 0;
        // Found leaves the variable alone when the option is absent, so mode stays 0 and ask stays
        // 1.
        parser.Found("mode", &mode);
        long ask = 1;
        parser.Found("ask", &ask);
        if (parser.Found("dialog", &name)) {
            // One dialog and no window: the run ends with its status (OnRun), 0 after OK.
            if (!RunDialog(name, int(mode), nullptr, ask != 0)) {
                std::fprintf(stderr, "unknown dialog: %s\n", name.utf8_str().data());
                m_exitCode = 2;
            } else {
                m_exitCode = g_cancelled ? 1 : 0;
            }
            // True is returned even for an unknown name: after false, OnRun would not be called
            // and the status 2 would be lost.
            m_dialogOnly = true;
            return true;
        }
        (new DemoFrame)->Show();
        return true;
    }
    // The dialog was modal and has already ended, so no main loop is started; with no window open
    // there would be nothing to close and end it.
    int OnRun() override { return m_dialogOnly ? m_exitCode : wxApp::OnRun(); }

private:
    // Read only when m_dialogOnly is set.
    int m_exitCode = 0;
    bool m_dialogOnly = false;
};

}  // namespace

// Supplies main, which creates the DemoApp and calls OnInit and then OnRun.
wxIMPLEMENT_APP(DemoApp);

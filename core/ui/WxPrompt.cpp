/*
 * Turns a prompt request into a wxMessageDialog and the dialog's button back into a PromptAnswer.
 * Show picks the route: no application gives the negative answer at once, the main thread shows
 * the box directly, and another thread queues it and blocks until it is answered. Every box is
 * built and run in ShowOnGuiThread, which gets its style from the two mapping helpers.
 */
#include "core/ui/WxPrompt.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <future>

namespace Tresora::UI {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::PromptRequest;

namespace {

PromptAnswer NegativeAnswer(PromptButtons b) {
    switch (b) {
        case PromptButtons::Ok: return PromptAnswer::Ok;
        case PromptButtons::OkCancel:
        case PromptButtons::RetryCancel: return PromptAnswer::Cancel;
        // The three button sets with Yes and No end here.
        default: return PromptAnswer::No;
    }
}

long IconStyle(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information: return wxICON_INFORMATION;
        case PromptIcon::Warning:
        case PromptIcon::Exclamation: return wxICON_EXCLAMATION;
        case PromptIcon::Error: return wxICON_ERROR;
        case PromptIcon::Question: return wxICON_QUESTION;
        case PromptIcon::None: break;
    }
    return wxICON_NONE;
}

long ButtonStyle(PromptButtons b) {
    switch (b) {
        case PromptButtons::Ok: return wxOK;
        case PromptButtons::OkCancel:
        case PromptButtons::RetryCancel: return wxOK | wxCANCEL;
        case PromptButtons::YesNo: return wxYES_NO;
        case PromptButtons::YesNoCancel: return wxYES_NO | wxCANCEL;
        case PromptButtons::YesNoHelp: return wxYES_NO | wxHELP;
    }
    return wxOK;
}

PromptAnswer ShowOnGuiThread(const PromptRequest& r) {
    const wxString title = wxString::FromUTF8(r.title.empty() ? kProductTitle : r.title.c_str());
    wxMessageDialog dlg(nullptr, wxString::FromUTF8(r.text), title,
                        ButtonStyle(r.buttons) | IconStyle(r.icon) | wxCENTRE);
    // wx has no Retry style, so this set borrows OK and Cancel with a new label; wxID_OK must then
    // be read back as Retry below.
    if (r.buttons == PromptButtons::RetryCancel) dlg.SetOKCancelLabels("&Retry", "Cancel");
    switch (dlg.ShowModal()) {
        case wxID_OK:
            return r.buttons == PromptButtons::RetryCancel ? PromptAnswer::Retry : PromptAnswer::Ok;
        case wxID_YES: return PromptAnswer::Yes;
        case wxID_NO: return PromptAnswer::No;
        case wxID_HELP: return PromptAnswer::Help;
        // Cancel, or a box closed without one of the buttons above, counts as the negative answer.
        default: return NegativeAnswer(r.buttons);
    }
}

}  // namespace

PromptAnswer WxPrompt::Show(const PromptRequest& request) {
    if (!wxTheApp) return NegativeAnswer(request.buttons);
    if (wxIsMainThread()) return ShowOnGuiThread(request);
    // Windows belong to the GUI thread: hand the request over and wait for its answer.
    auto answer = std::make_shared<std::promise<PromptAnswer>>();
    // The promise is shared because the queued callable may be copied and a std::promise cannot
    // be.
    std::future<PromptAnswer> result = answer->get_future();
    wxTheApp->CallAfter([answer, request] { answer->set_value(ShowOnGuiThread(request)); });
    // Blocks until the GUI thread's event loop has run the callback, so the GUI thread must not be
    // waiting for the calling thread meanwhile.
    return result.get();
}

std::shared_ptr<Tresora::Platform::Prompt> InstallWxPrompt() {
    return Tresora::Platform::SetPrompt(std::make_shared<WxPrompt>());
}

}  // namespace Tresora::UI

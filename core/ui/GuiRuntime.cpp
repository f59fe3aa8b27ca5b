#include "core/ui/GuiRuntime.h"

#include <wx/log.h>

#include "core/batch/SessionEnd.h"
#include "core/shred/CSecureDelete.h"
#include "core/ui/GuiMessagePump.h"
#include "core/ui/WxPrompt.h"

namespace Tresora::UI {

namespace {

// The shredder's failures as errors of the application's log: shown in a box on the GUI
// thread at its next idle time, those of one batch gathered into one box. wx keeps what a
// worker logs until the GUI thread takes it, so the sink serves every thread.
void LogShredError(const CString& message) {
    CString text = message;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    wxLogError("%s", wxString::FromUTF8(text));
}

}  // namespace

void InstallGuiRuntime() {
    InstallGuiMessagePump();
    CSecureDelete::SetErrorSink(LogShredError);
    InstallWxPrompt();
    Tresora::Batch::InstallSessionEnd();
}

}  // namespace Tresora::UI

#include "app/shell/ui/PrepareMainProgram.h"

#include <wx/app.h>
#include <wx/image.h>

#include "core/ui/GuiRuntime.h"

namespace Tresora::UI {

void PrepareMainProgram() {
    // The command line is read by the start-up itself; wx's parser stays off.
    wxTheApp->SetAppName("Tresora2Pro");
    wxInitAllImageHandlers();
    InstallGuiRuntime();
}

}  // namespace Tresora::UI

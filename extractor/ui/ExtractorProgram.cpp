// The wizard of a self-extracting file, as a shared library: the first stage (SfxLauncher.cpp)
// loads it from the bundle and calls its entry point in the self-extracting file's own
// process. It reads the archive appended to that file and runs the wizard that extracts and
// decrypts it.
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

#include "core/sfx/SelfExtractor.h"
#include "core/ui/GuiRuntime.h"
#include "core/ui/SignalCloser.h"
#include "extractor/ExtractorPages.h"
#include "extractor/ui/CExtractorDlg.h"

// The entry point the first stage looks up (kSfxEntryPoint).
extern "C" __attribute__((visibility("default"))) int TresoraExtractorMain(int argc, char** argv);

int TresoraExtractorMain(int argc, char** argv) {
    const CString self = CSelfExtractor::GetModulePath();
    wxApp::SetInstance(new wxApp);
    {
        // Without a display wx would also log its own complaint: one line says it all.
        wxLogNull quiet;
        if (!wxEntryStart(argc, argv)) {
            std::fprintf(stderr,
                         "%s: a graphical desktop is needed to extract these files; run it "
                         "there.\n",
                         (self.empty() ? CString(argv[0]) : self).c_str());
            return 1;
        }
    }
    // Message boxes carry the file's own name without its extension.
    wxTheApp->SetAppDisplayName(wxString::FromUTF8(ExtractorPages::CaptionFor(self)));
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 1;
    }
    wxImage::AddHandler(new wxPNGHandler);
    Tresora::UI::InstallGuiRuntime();
    {
        Tresora::UI::SignalCloser closer;
        CExtractorDlg dialog(nullptr, "/proc/self/exe");
        dialog.ShowModal();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}

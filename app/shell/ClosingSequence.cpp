/*
 * Treats a missing view as idle and skips null arguments; RunClosingSequence does not check for a
 * busy view, so CanClose must be asked first.
 */
#include "app/shell/ClosingSequence.h"

namespace Tresora::Shell {

bool CanClose(const MainView* view) { return !view || !view->IsBusy(); }

void RunClosingSequence(MainView* view, LibraryPane* pane,
                        const std::function<void()>& saveProfile) {
    if (pane) pane->SaveTree();
    if (view && view->IsLibraryWritable()) {
        view->SaveLibrary(view->GetLibraryPath());
        view->BackupLibraryOnExit();
    }
    if (saveProfile) saveProfile();
}

}  // namespace Tresora::Shell

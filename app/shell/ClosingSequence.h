#pragma once
// What closing the main window does, in order: nothing while an operation runs (the close is
// refused); otherwise the folder tree is saved, then the library file, then the automatic
// backup is made, then the window's own state goes to the profile. A library that could not
// be read at start is neither saved nor backed up, so the file on disk is not overwritten
// with an empty library.
#include <functional>

#include "app/shell/LibraryPane.h"
#include "app/shell/MainView.h"

namespace Tresora::Shell {

// False when the close must be refused (the view is busy). view and pane may be null.
bool CanClose(const MainView* view);
void RunClosingSequence(MainView* view, LibraryPane* pane, const std::function<void()>& saveProfile);

}  // namespace Tresora::Shell

#pragma once
// The per-user folders of the XDG base-directory rules.
#include "platform/CString.h"

namespace Tresora::Platform {

CString HomeFolder();
CString XdgConfigHome();  // $XDG_CONFIG_HOME or ~/.config
CString XdgStateHome();   // $XDG_STATE_HOME or ~/.local/state
CString XdgDataHome();    // $XDG_DATA_HOME or ~/.local/share
// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in the config home, else
// $HOME/Documents. Empty when the user has no home folder of their own.
CString XdgDocumentsFolder();

// The suite's folder inside the config or state home, "tresora2pro", created 0700.
// Throws CFileException when it cannot be made or is not a folder of this user.
CString ConfigFolder();
CString StateFolder();

// Creates path (and missing parents) as folders; the last one gets mode and must be a real
// folder owned by the current user with no access for others. Throws CFileException.
void EnsurePrivateFolder(const CString& path, unsigned mode = 0700);

}  // namespace Tresora::Platform

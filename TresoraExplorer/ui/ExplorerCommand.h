#pragma once
// Carries out one menu command with windows: the small jobs (password hint, original name,
// update check, options) and, for the operation commands, the operation dialog.
#include <vector>

#include "platform/CString.h"

namespace Tresora::Explorer {

// The program's exit status: 0 done (whatever the user chose), 1 when no display could be
// opened or the command cannot be carried out here.
int RunExplorerCommand(char* program, int offset, const std::vector<CString>& paths);

}  // namespace Tresora::Explorer

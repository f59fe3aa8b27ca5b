#pragma once
// Which passwords a password change touches: the library view's dispatch and the dialog
// library's change-password dialog share it.

namespace Tresora::UI {

enum ePasswordChange {
    eChangeSelectedFiles = 0,
    eChangeMasterPassword = 1,
    eChangeMasterAndAllFiles = 2,
};

}  // namespace Tresora::UI

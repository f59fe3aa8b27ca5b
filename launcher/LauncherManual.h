#pragma once
// T2Launcher's manual: its help text and its manual page are both made from it.
#include "core/util/ManualPage.h"

namespace Tresora::Launcher {

const ManualPage& LauncherManual();

}  // namespace Tresora::Launcher

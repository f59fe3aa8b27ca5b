#pragma once
// The command-line tool's manual: its help screen (the layout scripts and users know) and its
// manual page are both made from this one description.
#include "core/util/ManualPage.h"

namespace Tresora {

const ManualPage& CommandLineManual();

// The help screen that "--help", "-h", "?" and no arguments show.
CString CommandLineHelpScreen();

// What "--version" prints, and the help screen's title.
inline constexpr const char* kCommandLineVersion = "Tresora 2 Command Line ver 2.0";

}  // namespace Tresora

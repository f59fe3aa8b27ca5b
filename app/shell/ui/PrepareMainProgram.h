#pragma once
// What Tresora2Pro does first, once its application object exists and before the start-up
// decides anything.

namespace Tresora::UI {

// Names the application, loads the image handlers and installs the windowed runtime
// (InstallGuiRuntime): the message pump of the core's long loops, the shredder's error sink
// and the message-box prompt.
void PrepareMainProgram();

}  // namespace Tresora::UI

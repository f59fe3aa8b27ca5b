#pragma once
// The process-wide hooks of a windowed program, installed in one call at start-up: the core's
// long loops let window events through, a shred that fails is shown to the user rather than
// written to a standard error nobody reads, the core's questions become message boxes, and a
// signal asking the program to end (SIGTERM, a logout) stops a batch run at a safe point
// before the program ends.

namespace Tresora::UI {

// Installs the GUI message pump (GuiPumpWaitingMessages), the shredder's error sink
// (ShowShredError), the message-box prompt (WxPrompt) and the session end (SessionEnd). Every windowed program calls it once
// its wx application exists; a test that calls it keeps TestSupport::RestoredHooks in scope.
void InstallGuiRuntime();

}  // namespace Tresora::UI

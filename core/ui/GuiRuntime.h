#pragma once
// The process-wide hooks of a windowed program, installed in one call at start-up: the core's
// long loops let window events through, a shred that fails is shown to the user rather than
// written to a standard error nobody reads, and the core's questions become message boxes.

namespace Tresora::UI {

// Installs the GUI message pump (GuiPumpWaitingMessages), the shredder's error sink
// (ShowShredError) and the message-box prompt (WxPrompt). Every windowed program calls it once
// its wx application exists; a test that calls it keeps TestSupport::RestoredHooks in scope.
void InstallGuiRuntime();

}  // namespace Tresora::UI

#pragma once
// The message pump of long loops on the GUI thread: lets waiting window events through so
// that Cancel buttons and panes stay usable.

namespace Tresora::UI {

// Handles the events that are waiting on the GUI thread and returns 0. Does nothing on any
// other thread, without an application object, or while events are already being handled
// this way further up the stack (a pump inside a pump would run handlers re-entrantly).
int GuiPumpWaitingMessages();

// Makes GuiPumpWaitingMessages the pump that the core's long loops call
// (PumpWaitingMessages); part of InstallGuiRuntime (core/ui/GuiRuntime.h).
void InstallGuiMessagePump();

}  // namespace Tresora::UI

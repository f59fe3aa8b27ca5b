#pragma once
// Long loops on a user-interface thread (shredding, the cipher modes' file loops, batch
// operations, folder scans) call PumpWaitingMessages between steps so that windows stay
// responsive. The core has no windows of its own: a GUI program installs its pump at start-up;
// until then the call does nothing.
#include <functional>

namespace Tresora {

// Lets the waiting messages of the calling thread through. The pump a program installs must
// do nothing when called from a thread that has no windows (a worker), and must guard itself
// against re-entry. Returns 0.
int PumpWaitingMessages();

// Installs the pump (an empty function restores the default that does nothing); returns the
// previous one. Safe to call from any thread.
using MessagePump = std::function<void()>;
MessagePump SetMessagePump(MessagePump pump);

}  // namespace Tresora

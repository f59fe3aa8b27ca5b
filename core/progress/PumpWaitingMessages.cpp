/*
 * Keeps the replaceable pump in a function-local static and runs it on the caller's thread.
 */
#include "core/progress/PumpWaitingMessages.h"

#include "core/progress/ReplaceableHook.h"

namespace Tresora {

namespace {
Detail::ReplaceableHook<void()>& Pump() {
    static Detail::ReplaceableHook<void()> hook;
    return hook;
}
}  // namespace

int PumpWaitingMessages() {
    // The local pointer keeps this pump alive if it is replaced during the call.
    if (auto pump = Pump().Get()) (*pump)();
    return 0;
}

MessagePump SetMessagePump(MessagePump pump) { return Pump().Set(std::move(pump)); }

}  // namespace Tresora

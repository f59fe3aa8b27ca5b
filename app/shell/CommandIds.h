#pragma once
// The main program's command ids. The ids keep their historical numbers; those of 32767 and
// above are moved below it (minus 30000), since toolkits keep menu ids in 16 signed bits.
// Every use of such an id goes through CommandId.
namespace Tresora::Shell {

constexpr int CommandId(int original) { return original >= 32767 ? original - 30000 : original; }

// Ids of their own for the two menu buttons that used to share an id with a command: the
// "Send" menu (enabled like Encrypt, 309) and the "Share" menu (enabled like Cloud, 60166).
inline constexpr int kSendMenuId = 396;
inline constexpr int kShareMenuId = 397;

// Timers of the main frame.
inline constexpr int kBusyTimerId = 1003;
inline constexpr int kStartupTimerId = 2005;

}  // namespace Tresora::Shell

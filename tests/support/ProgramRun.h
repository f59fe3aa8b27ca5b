#pragma once
// One of the suite's programs run from the outside, as a file manager or a script starts it:
// its arguments as bytes, text on its standard input, and the windows it shows on the test's
// display seen through xdotool.
#include <sys/types.h>

#include <string>
#include <vector>

namespace TestSupport {

// The program of that name in the build's bin folder.
std::string BuiltProgram(const std::string& name);
// Starts program with args and input on its standard input (then closed), without a display
// unless keepDisplay; its pid.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input, bool keepDisplay);
// Waits for pid to end, for at most a minute, then kills it; its wait status, or -1 when it
// had to be killed.
int EndOf(pid_t pid);
// Waits until a window of the program pid whose name is name shows on the display, for at most
// a minute. The display is shared by the tests that run side by side: a window of the same
// name from another test's program does not count.
bool WindowShows(pid_t pid, const std::string& name);

}  // namespace TestSupport

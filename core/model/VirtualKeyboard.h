#pragma once
// The on-screen keyboard of the dialog library, found at run time: the library is loaded from
// the program's own folder by absolute path, never through the search path.
#include <functional>

// Shows the keyboard with the initial text at (x, y); writes the typed text (at most 511
// bytes and a NUL) into result, or "-" when the keyboard was cancelled.
using VirtualKeyboardFunction = void (*)(const char* initial, char* result, int x, int y);

namespace Tresora::UI {

// The name of the dialog library beside the program, and of the keyboard's export.
inline constexpr const char* kDialogLibraryName = "libPortico.so";
inline constexpr const char* kVirtualKeyboardExport = "ShowVirtualKeyboardAndGetResult";

// The keyboard function, or null when the library or its export is missing. The library
// stays loaded once found.
VirtualKeyboardFunction FindVirtualKeyboard();

// Replaces how the keyboard is found (tests); an empty function restores the library look-up.
// Returns the previous finder.
std::function<VirtualKeyboardFunction()> SetVirtualKeyboardFinder(
    std::function<VirtualKeyboardFunction()> finder);

}  // namespace Tresora::UI

#pragma once
// Where the main window stood: its place and size when it was last neither maximised nor
// minimised, whether it was maximised, the docking layout and whether the status bar showed.
// Kept in the profile's "Workspace" section ("Placement" as "x,y,width,height", "Maximized",
// "Panes", "StatusBar").
#include <optional>

#include "platform/CString.h"

namespace Tresora::Shell {

struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowPlacement&) const = default;
};

// "x,y,width,height".
CString FormatPlacement(const WindowPlacement& placement);
// The placement a text names: four whole numbers (each may follow white space and carry a
// sign) split by commas, anything after the fourth ignored. Nothing for another text, a number
// out of range, or a size below the minimum.
std::optional<WindowPlacement> ParsePlacement(const CString& text, int minWidth, int minHeight);

struct WorkspaceState {
    std::optional<WindowPlacement> placement;  // nothing: the window keeps its own
    bool maximized = false;
    CString panes;  // the docking layout; empty: the built-in one
    bool statusBar = true;
};

// The stored state; a stored placement smaller than the minimum is not used.
WorkspaceState LoadWorkspace(int minWidth, int minHeight);
// Stores the state; the stored placement is left as it was when state has none.
void SaveWorkspace(const WorkspaceState& state);

}  // namespace Tresora::Shell

#pragma once
// The tree pane's pictures, built into the program: the folder image strips.
#include <string_view>

namespace Tresora::UI {

// The embedded file with that name; empty when there is none.
std::string_view FindTreePaneResource(std::string_view name);

}  // namespace Tresora::UI

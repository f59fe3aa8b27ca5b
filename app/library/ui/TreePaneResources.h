#pragma once
// The tree pane's pictures, built into the program: the folder image strips and the cloud
// selection dialog's pictures.
#include <string_view>

namespace Tresora::UI {

// The embedded file with that name; empty when there is none.
std::string_view FindTreePaneResource(std::string_view name);

}  // namespace Tresora::UI

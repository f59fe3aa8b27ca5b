#pragma once
// The provider dialog's pictures, built into the program.
#include <string_view>

namespace Tresora::UI {

// The embedded file with that name; empty when there is none.
std::string_view FindCloudUiResource(std::string_view name);

}  // namespace Tresora::UI

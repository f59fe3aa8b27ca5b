#pragma once
// The pictures embedded in the logon area's windows.
#include <string_view>

namespace Tresora::UI {
std::string_view FindAccountUiResource(std::string_view name);
}

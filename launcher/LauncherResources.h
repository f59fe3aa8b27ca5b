#pragma once
// The pictures embedded in the launcher's window.
#include <string_view>

namespace Tresora::Launcher {
std::string_view FindLauncherResource(std::string_view name);
}

#pragma once
// The pictures embedded in the recovery dialog.
#include <string_view>

namespace Tresora::UI {
std::string_view FindCrashDialogResource(std::string_view name);
}

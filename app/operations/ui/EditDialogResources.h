#pragma once
// The pictures embedded in the password dialog of an encrypted file.
#include <string_view>

namespace Tresora::UI {
std::string_view FindEditDialogResource(std::string_view name);
}

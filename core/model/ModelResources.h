#pragma once
// Files built into the program that the models read: the report page template and the
// common-password list.
#include <string_view>

namespace Tresora::Model {

// The bytes of the embedded file with that name; empty when there is none.
std::string_view FindModelResource(std::string_view name);

}  // namespace Tresora::Model

#pragma once
// The notes' pictures, built into the program: the categories, the format buttons and the
// picture over an empty list.
#include <string_view>

namespace Tresora::UI {

// The embedded file with that name; empty when there is none.
std::string_view FindNoteResource(std::string_view name);

}  // namespace Tresora::UI

#pragma once
// The eleven note categories: their names in the note dialog and in the notes list (the two
// tables differ in wording on purpose) and their colours.
#include <cstdint>

#include "platform/CString.h"

namespace Tresora {

// The note dialog's name of a category; empty outside 0 to 10.
CString NoteDialogCategoryName(int32_t category);
// The notes list's name of a category; empty outside 0 to 10.
CString GetNoteCategoryName(int32_t category);
// 0xRRGGBB of a category; false outside 0 to 10.
bool NoteCategoryColour(int32_t category, uint32_t& rgb);

}  // namespace Tresora

#pragma once
// The texts of the first-user and password-settings windows in English (0), Spanish (1),
// Italian (2) and Portuguese (3), UTF-8. Only the keys these windows use; the program's whole
// dialog text table holds the same keys and replaces this one when the two meet.
#include "platform/CString.h"

namespace Tresora::Accounts {

// The text of key in language; "error" for a language or key without one.
CString AccountText(int language, int key);

}  // namespace Tresora::Accounts

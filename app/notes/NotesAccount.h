#pragma once
// What the notes store needs of the logged-on account: its master password and hint, and its
// folder (the default place of the store). The account store of the logon provides it.
#include "platform/CString.h"
#include "platform/Secret.h"

namespace Tresora {

class NotesAccount {
public:
    virtual ~NotesAccount() = default;
    virtual Platform::Secret GetPassword() const = 0;
    virtual CString GetHint() const = 0;
    virtual CString GetFolder() const = 0;
};

}  // namespace Tresora

#pragma once
// Hands one file to the user's mail program as the attachment of a new message.
#include "platform/CString.h"

namespace Tresora::Utils {

class SendFileTo {
public:
    SendFileTo() = default;
    virtual ~SendFileTo() = default;

    // Opens the mail program's compose window with path attached and subject set (none when
    // empty), through xdg-email, and waits until xdg-email ends. True only when it reports
    // success; false when it is missing, the file cannot be attached or the mail program
    // failed. parentWindow is not used: the compose window belongs to the mail program.
    bool SendMail(void* parentWindow, const CString& path, const CString& subject);
};

}  // namespace Tresora::Utils

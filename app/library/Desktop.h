#pragma once
// The desktop's own actions on a file.
#include "platform/CString.h"

namespace Tresora::UI {

class Desktop {
public:
    virtual ~Desktop() = default;
    // The desktop's default action on path (xdg-open, started detached). False when it could
    // not be started.
    virtual bool OpenDefault(const CString& path) = 0;
};

// xdg-open with an argument vector, left to run on its own.
class XdgDesktop : public Desktop {
public:
    bool OpenDefault(const CString& path) override;
};

}  // namespace Tresora::UI

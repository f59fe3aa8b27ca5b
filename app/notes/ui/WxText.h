#pragma once
// The notes' texts (UTF-8) to and from wx strings.
#include <wx/string.h>

#include "platform/CString.h"

namespace Tresora::UI {

inline wxString Wx(const CString& s) { return wxString::FromUTF8(s.data(), s.size()); }
inline CString Utf8(const wxString& s) {
    wxScopedCharBuffer b = s.utf8_str();
    return CString(b.data(), b.length());
}

}  // namespace Tresora::UI

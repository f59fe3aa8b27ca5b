/*
 * Moves text out of wxString into a Secret and overwrites the copies made on the way. TakeSecret
 * wipes its UTF-8 buffer first, then the source string.
 */
#include "core/ui/WxSecret.h"

#include <wx/string.h>
#include <wx/textctrl.h>

namespace Tresora::UI {

Platform::Secret TakeSecret(wxString& s) {
    Platform::Secret out;
    {
        wxScopedCharBuffer utf8 = s.utf8_str();
        out.Assign(std::string_view(utf8.data(), utf8.length()));
        Platform::SecureWipe(utf8.data(), utf8.length());
    }
    WipeWxString(s);
    return out;
}

Platform::Secret SecretFieldText(const wxTextCtrl* field) {
    if (!field) return Platform::Secret();
    // GetValue hands back a copy of the field's text; TakeSecret wipes that copy, not the field.
    wxString value = field->GetValue();
    return TakeSecret(value);
}

void WipeWxString(wxString& s) {
    // The wide characters over the whole allocation, through the string's own buffer.
    if (s.capacity()) {
        const wchar_t* wide = s.wc_str();
        Platform::SecureWipe(const_cast<wchar_t*>(wide), s.capacity() * sizeof(wchar_t));
    }
    s.clear();
}

}  // namespace Tresora::UI

#pragma once
// Passwords typed into wx controls, taken into a Secret at once. A wxString holds its text as
// wide characters (and, once converted, a UTF-8 copy); both are overwritten here. What the
// toolkit keeps is out of reach: the GTK entry's own buffer holds the typed text until the
// field is cleared or destroyed (ClearSecretField empties it), and GTK wipes that buffer when
// it frees or grows it.
#include "platform/Secret.h"

class wxString;
class wxTextCtrl;

namespace Tresora::UI {

// The UTF-8 text of s as a Secret; s is overwritten over its whole allocation and emptied.
Platform::Secret TakeSecret(wxString& s);
// The text of a password field as a Secret; the field keeps its text (the user may go on).
Platform::Secret SecretFieldText(const wxTextCtrl* field);
// Overwrites the characters of a wxString that held a password, and empties it.
void WipeWxString(wxString& s);
// Empties a password field, so that the toolkit drops its copy of the text.
void ClearSecretField(wxTextCtrl* field);

}  // namespace Tresora::UI

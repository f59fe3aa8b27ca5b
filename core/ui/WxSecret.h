#pragma once
// Passwords typed into wx controls, taken into a Secret at once. A wxString holds its text as
// wide characters, and its UTF-8 form is made in a buffer of its own; both are overwritten
// here. What the toolkit keeps is out of reach: the GTK entry holds the typed text in its own
// buffer until the field is emptied or destroyed (GTK overwrites that buffer when it frees or
// grows it), so a window keeps a password field no longer than it needs it.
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

}  // namespace Tresora::UI

#pragma once
// Decoding of standard Base64 (RFC 4648 alphabet) as the Dropbox client writes it.
#include "platform/CString.h"

// Decodes whole groups of four characters; '=' counts as 0, bytes of value 0 are left out and
// fewer than four characters left over are ignored. False (out unchanged) when a character is
// outside the alphabet.
bool Base64Decode(const CString& text, CString& out);

#pragma once
// The Dropbox client's settings files in $HOME/.dropbox: info.json names the folder of each
// account, the older host.db holds it Base64-encoded on its last line.
#include "platform/CString.h"

// Files larger than this are not read; a host.db line longer than the line limit fails it.
inline constexpr size_t kDropboxFileLimit = 1024 * 1024;
inline constexpr size_t kDropboxLineLimit = 8 * 1024;

// The "path" text of the account ("personal" or "business") in info.json. False when the file,
// the account or a non-empty text "path" is missing; folder is set only on success.
bool ReadDropboxInfoPath(const CString& account, CString& folder);

// The last non-empty line of host.db ('\r' at its end dropped), Base64-decoded. False when the
// file is missing, too large, has no such line or a character outside the alphabet.
bool ReadDropboxHostDb(CString& folder);

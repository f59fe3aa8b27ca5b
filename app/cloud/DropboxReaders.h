#pragma once
// The Dropbox client's settings files in $HOME/.dropbox: info.json names the folder of each
// account, the older host.db holds it Base64-encoded on its last line.
#include <nlohmann/json.hpp>

#include <optional>

#include "platform/CString.h"

// Files larger than this are not read; a host.db line longer than the line limit fails it.
inline constexpr size_t kDropboxFileLimit = 1024 * 1024;
inline constexpr size_t kDropboxLineLimit = 8 * 1024;
// Arrays and objects in info.json may nest this deep; one more level fails the parse.
inline constexpr int kDropboxJsonDepth = 256;

// info.json's text as one well-formed UTF-8 JSON value, with the two liberties the client's
// older files take: literals in any letter case (True, NULL) and a tab inside a string. A \u
// escape (a surrogate pair as one character) becomes UTF-8; a repeated member name keeps its
// last value. Nothing when the text is not such a value, nests deeper than kDropboxJsonDepth or
// holds a number beyond the range of a double (no client writes one).
std::optional<nlohmann::json> ParseDropboxJson(const CString& text);

// The "path" text of the account ("personal" or "business") in info.json. False when the file,
// the account or a non-empty text "path" is missing; folder is set only on success.
bool ReadDropboxInfoPath(const CString& account, CString& folder);

// The last non-empty line of host.db ('\r' at its end dropped), Base64-decoded. False when the
// file is missing, too large, has no such line or a character outside the alphabet.
bool ReadDropboxHostDb(CString& folder);

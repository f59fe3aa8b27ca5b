#pragma once
// Text in the suite is UTF-8 held in std::string: paths, passwords, hints and messages alike.
#include <string>
#include <string_view>

using CString = std::string;

namespace Tresora::Platform {

// ASCII case folding; names of settings and folder keys compare this way.
CString ToLowerAscii(std::string_view s);
CString ToUpperAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, ignoring ASCII case.
int CompareNoCase(std::string_view a, std::string_view b);

CString TrimLeft(std::string_view s, std::string_view chars);
CString TrimRight(std::string_view s, std::string_view chars);

bool IsValidUtf8(std::string_view s);
// Reads bytes as Windows-1252 and returns their UTF-8 form (files made on Windows).
CString Windows1252ToUtf8(std::string_view s);
// Valid UTF-8: each sequence that is valid UTF-8 as it stands, each other byte read as
// Windows-1252 (a text that mixes both, or a stray byte in UTF-8). Valid UTF-8 is unchanged.
CString RepairUtf8(std::string_view s);
// The Windows-1252 form of a UTF-8 text; false when a character has no such form.
bool Utf8ToWindows1252(std::string_view s, CString& out);
bool HasNonAscii(std::string_view s);
// Appends the UTF-8 form of a code point.
void AppendUtf8(CString& out, char32_t cp);
// Decodes the UTF-8 sequence at s[i] into cp; returns its length, 0 when it is malformed.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp);

// Overwrites a buffer that held a secret; the compiler may not drop it.
void SecureWipe(void* p, size_t n) noexcept;
void SecureWipe(CString& s) noexcept;

}  // namespace Tresora::Platform

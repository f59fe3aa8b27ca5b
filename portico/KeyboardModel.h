#pragma once
// The on-screen keyboard's rules: the 47 character keys in both shift states, their captions,
// the typing limits and where the window goes.
#include <string_view>

#include "platform/CString.h"

namespace Tresora::UI {

inline constexpr int kKeyboardKeyCount = 47;
inline constexpr int kFirstKeyId = 12001;
inline constexpr int kLeftShiftId = 12048;
inline constexpr int kRightShiftId = 12049;
inline constexpr int kSpaceBarId = 12050;
inline constexpr int kShowPasswordCheckId = 12051;
inline constexpr int kKeyboardEditId = 12052;
inline constexpr int kKeyboardMaxLength = 256;
// Keys per row (rows 1 to 4).
inline constexpr int kKeyboardRows[4] = {13, 13, 11, 10};
// The result buffer of the export holds this many bytes before its NUL.
inline constexpr size_t kKeyboardResultBytes = 511;
inline constexpr const char* kKeyboardTooLongMessage =
    "The password is too long for the program that asked for it: it may have at most 511 "
    "bytes.";

// The character of key index (0-46) in a shift state.
char KeyCharacter(int index, bool shifted);
// The key's caption: its character, "&&" for an ampersand.
CString KeyCaption(int index, bool shifted);

// The text after a character key: the character is appended only while the text has fewer
// than 256 characters. The space bar always appends.
CString AfterKey(std::string_view text, int index, bool shifted);
CString AfterSpace(std::string_view text);

// The export's OK: a text over 511 bytes is refused, never cut.
bool KeyboardResultFits(std::string_view text);
// Writes the export's answer into its 512-byte buffer: text and a NUL (text fits).
void WriteKeyboardResult(std::string_view text, char* buffer);

struct ScreenRect {
    int x, y, width, height;
};
// Moves a window of size (width, height) wanted at (x, y) the least so that it lies inside
// area (as far as it fits; a window larger than the area keeps its top-left corner in it).
ScreenRect KeepInside(int x, int y, int width, int height, const ScreenRect& area);

}  // namespace Tresora::UI

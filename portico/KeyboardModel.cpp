/*
 * Holds an on-screen keyboard's logic apart from its window: two parallel strings give the
 * characters, and each key press returns a new text instead of changing the old one.
 * KeyboardResultFits has to be asked before WriteKeyboardResult, which cuts a longer text.
 */
#include "portico/KeyboardModel.h"

#include <algorithm>
#include <cstring>

#include "portico/PasswordChecks.h"

namespace Tresora::UI {

namespace {
// The same index in both strings is the same key: 0 is ` and ~, 46 is / and ?.
constexpr std::string_view kPlain = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
constexpr std::string_view kShifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?";
static_assert(kPlain.size() == kKeyboardKeyCount && kShifted.size() == kKeyboardKeyCount);
}  // namespace

char KeyCharacter(int index, bool shifted) {
    if (index < 0 || index >= kKeyboardKeyCount) return '\0';
    return shifted ? kShifted[size_t(index)] : kPlain[size_t(index)];
}

CString KeyCaption(int index, bool shifted) {
    const char c = KeyCharacter(index, shifted);
    // In a caption a single & would mark a shortcut letter.
    if (c == '&') return "&&";
    return CString(1, c);
}

CString AfterKey(std::string_view text, int index, bool shifted) {
    CString out(text);
    // An index out of range gives NUL and leaves the text unchanged.
    if (Utf8Length(text) < size_t(kKeyboardMaxLength) && KeyCharacter(index, shifted))
        out += KeyCharacter(index, shifted);
    return out;
}

CString AfterSpace(std::string_view text) { return CString(text) + ' '; }

bool KeyboardResultFits(std::string_view text) { return text.size() <= kKeyboardResultBytes; }

void WriteKeyboardResult(std::string_view text, char* buffer) {
    // At most 511 bytes are copied, so the NUL stays inside a 512-byte buffer.
    const size_t n = std::min(text.size(), kKeyboardResultBytes);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

ScreenRect KeepInside(int x, int y, int width, int height, const ScreenRect& area) {
    // The outer max wins when the window is too wide. In an area from 0 to 1000, a width of 300
    // wanted at 900 moves to 700, and a width of 1200 goes to 0.
    x = std::max(area.x, std::min(x, area.x + area.width - width));
    y = std::max(area.y, std::min(y, area.y + area.height - height));
    return {x, y, width, height};
}

}  // namespace Tresora::UI

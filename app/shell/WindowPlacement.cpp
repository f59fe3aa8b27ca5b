/*
 * Turns the window state into profile entries and back. Loading passes the stored text through
 * ParsePlacement, which yields either four checked numbers or nothing, so a damaged entry never
 * gives half a placement.
 */
#include "app/shell/WindowPlacement.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "app/shell/Profile.h"

namespace Tresora::Shell {

namespace {

constexpr const char* kWorkspace = "Workspace";

// One number at the front of text, after any white space and with an optional sign; text
// moves past it.
bool TakeNumber(std::string_view& text, int& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long magnitude = 0;
    const char* first = text.data() + i;
    // from_chars skips neither white space nor "+", hence the steps above. For "-20" it sees "20"
    // and the sign is put back below.
    auto [end, error] = std::from_chars(first, text.data() + text.size(), magnitude);
    // from_chars takes a sign of its own: a second one is not a number.
    if (error != std::errc() || end == first || *first == '-') return false;
    const long long signedValue = negative ? -magnitude : magnitude;
    // The wider type lets -2147483648 through while 2147483648 is refused instead of wrapping.
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
    value = int(signedValue);
    text.remove_prefix(size_t(end - text.data()));
    return true;
}

}  // namespace

CString FormatPlacement(const WindowPlacement& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.width) + "," +
           std::to_string(p.height);
}

std::optional<WindowPlacement> ParsePlacement(const CString& text, int minWidth, int minHeight) {
    std::string_view rest(text);
    int values[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            // The comma must follow the number directly: "10, -20,800,600" is read, "10
            // ,-20,800,600" is not.
            if (rest.empty() || rest.front() != ',') return std::nullopt;
            rest.remove_prefix(1);
        }
        if (!TakeNumber(rest, values[i])) return std::nullopt;
    }
    WindowPlacement p{values[0], values[1], values[2], values[3]};
    // Only the size is checked; x and y may be negative.
    if (p.width < minWidth || p.height < minHeight) return std::nullopt;
    return p;
}

WorkspaceState LoadWorkspace(int minWidth, int minHeight) {
    WorkspaceState state;
    state.placement = ParsePlacement(Profile::GetString(kWorkspace, "Placement"), minWidth, minHeight);
    // Only exactly 1 means maximised, whereas for the status bar any value but 0 means shown.
    state.maximized = Profile::GetInt(kWorkspace, "Maximized", 0) == 1;
    state.panes = Profile::GetString(kWorkspace, "Panes");
    state.statusBar = Profile::GetInt(kWorkspace, "StatusBar", 1) != 0;
    return state;
}

void SaveWorkspace(const WorkspaceState& state) {
    Profile::WriteInt(kWorkspace, "Maximized", state.maximized ? 1 : 0);
    // A maximised or minimised window brings no placement, so its last normal one survives in the
    // profile.
    if (state.placement) Profile::WriteString(kWorkspace, "Placement", FormatPlacement(*state.placement));
    Profile::WriteString(kWorkspace, "Panes", state.panes);
    Profile::WriteInt(kWorkspace, "StatusBar", state.statusBar ? 1 : 0);
}

}  // namespace Tresora::Shell

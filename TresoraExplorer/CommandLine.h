#pragma once
// The helper's command line and the menu it prints for the file managers' providers.
#include <string_view>
#include <vector>

#include "TresoraExplorer/MenuModel.h"
#include "core/util/ManualPage.h"
#include "platform/CString.h"

namespace Tresora::Explorer {

struct ExplorerArgs {
    enum class Action { Menu, Command, Install, Uninstall, Help } action = Action::Menu;
    int command = -1;          // offset of --command
    bool nulInput = false;     // paths come NUL-separated on standard input
    std::vector<CString> paths;  // as given, after "--"
};

// The helper's manual: "--help" prints it, its manual page is made from it, and a usage error
// shows its synopsis (ManualUsage).
const ManualPage& ExplorerManual();

// False with a one-line reason on a usage error (unknown option, missing or unknown command
// name, a popup's name, two actions, paths both after "--" and on standard input). "--help"
// or "-h" alone asks for the help text.
bool ParseArgs(const std::vector<CString>& argv, ExplorerArgs& args, CString& error);

// The paths of NUL-separated input; empty pieces are dropped.
std::vector<CString> SplitNul(std::string_view input);
// The path prefixed with cwd when relative; its bytes are otherwise kept as they are.
CString MakeAbsolute(const CString& path, const CString& cwd);

// One line per item, "depth\tname\ttext\n", the top popup first at depth 0 with an empty
// name; children follow their popup at one level deeper.
CString FormatMenu(const MenuItem& top);

}  // namespace Tresora::Explorer

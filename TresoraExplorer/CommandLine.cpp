#include "TresoraExplorer/CommandLine.h"

namespace Tresora::Explorer {

bool ParseArgs(const std::vector<CString>& argv, ExplorerArgs& args, CString& error) {
    args = ExplorerArgs{};
    bool haveAction = false;
    auto setAction = [&](ExplorerArgs::Action a) {
        if (haveAction) {
            error = "only one of --menu, --command, --install and --uninstall may be given";
            return false;
        }
        haveAction = true;
        args.action = a;
        return true;
    };
    size_t i = 1;
    for (; i < argv.size(); ++i) {
        const CString& a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--menu") {
            if (!setAction(ExplorerArgs::Action::Menu)) return false;
        } else if (a == "--install") {
            if (!setAction(ExplorerArgs::Action::Install)) return false;
        } else if (a == "--uninstall") {
            if (!setAction(ExplorerArgs::Action::Uninstall)) return false;
        } else if (a == "--null") {
            args.nulInput = true;
        } else if (a == "--command") {
            if (!setAction(ExplorerArgs::Action::Command)) return false;
            if (i + 1 >= argv.size()) {
                error = "--command needs a command name";
                return false;
            }
            const CString& name = argv[++i];
            std::optional<int> offset = CommandForName(name);
            if (!offset) {
                error = "unknown command: " + name;
                return false;
            }
            if (*offset == CmdSendMenu || *offset == CmdEncryptedCopyMenu ||
                *offset == CmdDecryptedCopyMenu) {
                error = "not a command but a submenu: " + name;
                return false;
            }
            args.command = *offset;
        } else {
            error = "unknown argument: " + a;
            return false;
        }
    }
    if (!haveAction) {
        error = "no action given";
        return false;
    }
    for (; i < argv.size(); ++i) args.paths.push_back(argv[i]);
    const bool takesPaths =
        args.action == ExplorerArgs::Action::Menu || args.action == ExplorerArgs::Action::Command;
    if (!takesPaths && (args.nulInput || !args.paths.empty())) {
        error = "--install and --uninstall take no paths";
        return false;
    }
    if (args.nulInput && !args.paths.empty()) {
        error = "paths come either after -- or with --null on standard input";
        return false;
    }
    return true;
}

std::vector<CString> SplitNul(std::string_view input) {
    std::vector<CString> out;
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\0', start);
        if (end == std::string_view::npos) end = input.size();
        if (end > start) out.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

CString MakeAbsolute(const CString& path, const CString& cwd) {
    if (!path.empty() && path[0] == '/') return path;
    if (cwd.empty() || cwd.back() == '/') return cwd + path;
    return cwd + "/" + path;
}

namespace {
void Append(CString& out, const MenuItem& item, int depth) {
    out += std::to_string(depth);
    out += '\t';
    if (item.offset >= 0) out += CommandName(item.offset);
    out += '\t';
    out += item.text;
    out += '\n';
    for (const MenuItem& child : item.children) Append(out, child, depth + 1);
}
}  // namespace

CString FormatMenu(const MenuItem& top) {
    CString out;
    Append(out, top, 0);
    return out;
}

}  // namespace Tresora::Explorer

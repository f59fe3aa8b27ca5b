#include "TresoraExplorer/CommandLine.h"

namespace Tresora::Explorer {

const ManualPage& ExplorerManual() {
    static const ManualPage page = {
        "TresoraExplorer",
        "the file-manager menus of Tresora 2 Professional",
        {"TresoraExplorer --menu [--null] [-- PATH...]",
         "TresoraExplorer --command NAME [--null] [-- PATH...]",
         "TresoraExplorer --install | --uninstall", "TresoraExplorer --help"},
        {"TresoraExplorer is the helper behind the \"Tresora 2 Professional\" menu of the file "
         "managers: Nautilus 43 and later (python3-nautilus), Nemo (nemo-python), Caja "
         "(python3-caja), Dolphin (service menus) and Thunar (custom actions). It prints the "
         "menu a selection gets, carries out the item picked, and adds or removes the menus "
         "for the current user.",
         "Nautilus, Nemo and Caja ask the helper at every menu; Dolphin and Thunar hold a fixed "
         "copy, made at install time. Restart the file managers after --install or "
         "--uninstall. A machine-wide menu is a package's job."},
        {
            {"--menu", "", "print the menu of the selection",
             "One tab-separated line per item: its depth, its command name and its text. "
             "Needs no display.",
             ""},
            {"--command", "NAME", "carry out one menu item on the selection",
             "NAME is a command name as --menu prints it (such as encrypt, decrypt, shred). "
             "Opens the operation window: the password and destination dialogs, the progress, "
             "Cancel between files, the summary and the report. Needs a display.",
             ""},
            {"--null", "", "read the paths NUL-separated from standard input",
             "Instead of the paths after \"--\".", ""},
            {"--install", "", "add the menus to the user's file managers", "", ""},
            {"--uninstall", "", "remove only the menus --install added", "", ""},
            {"--help", "", "show this help", "Also -h.", ""},
        },
        {
            {"The menu of two files:", "TresoraExplorer --menu -- report.pdf notes.txt"},
            {"Encrypt a folder from a script:", "TresoraExplorer --command encrypt -- ~/Private"},
        },
        {},
        {
            {"0", "The menu was printed, the run ended, or the menus were installed or removed."},
            {"1", "The run or the install failed, or --command found no display."},
            {"2", "The arguments were refused."},
        },
        {
            {"$XDG_DATA_HOME/nautilus-python/extensions/tresora-explorer.py",
             "The menu provider of Nautilus; nemo-python and caja-python hold the same for Nemo "
             "and Caja (default ~/.local/share)."},
            {"$XDG_DATA_HOME/kio/servicemenus/TresoraExplorerMenu-*.desktop",
             "Dolphin's service menus."},
            {"$XDG_DATA_HOME/mime/packages/tresora-encrypted.xml",
             "The MIME type application/x-tresora-encrypted for \"*.t2p\"."},
            {"$XDG_CONFIG_HOME/Thunar/uca.xml",
             "Thunar's actions, merged with the user's own; the file before each change is kept "
             "beside it as uca.xml.bak (default ~/.config)."},
        },
        {"Tresora2CL(1)"},
    };
    return page;
}

bool ParseArgs(const std::vector<CString>& argv, ExplorerArgs& args, CString& error) {
    args = ExplorerArgs{};
    bool haveAction = false;
    auto setAction = [&](ExplorerArgs::Action a) {
        if (haveAction) {
            error = "only one of --menu, --command, --install, --uninstall and --help may be given";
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
        } else if (a == "--help" || a == "-h") {
            if (!setAction(ExplorerArgs::Action::Help)) return false;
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
        error = "--install, --uninstall and --help take no paths";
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

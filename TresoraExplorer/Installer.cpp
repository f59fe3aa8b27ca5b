#include "TresoraExplorer/Installer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <tinyxml2.h>

#include "TresoraExplorer/MenuModel.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopExec.h"
#include "platform/File.h"
#include "platform/PathParts.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"
#include "platform/XdgFolders.h"

namespace Tresora::Explorer {

namespace {

using Platform::WriteFileAtomically;

const char* const kProviderFile = "tresora-explorer.py";
const char* const kMimePackage = "tresora-encrypted.xml";
const char* const kMimeType = "application/x-tresora-encrypted";

struct Host {
    const char* name;     // folder name part
    const char* module;   // GObject introspection namespace
    const char* version;  // its API version
    bool icons;           // its menu items show icons (GTK 4 menus do not)
};
const Host kPythonHosts[] = {
    {"nautilus", "Nautilus", "4.0", false}, {"nemo", "Nemo", "3.0", true}, {"caja", "Caja", "2.0", true}};

// The provider: asks the helper for the menu of the selection at menu time and runs the
// helper with the picked command; paths travel as bytes on standard input, never through a
// shell. Each copy imports its own host only.
const char* const kProviderTemplate = R"PY(# Tresora 2 Professional menu for @MODULE@, written by TresoraExplorer --install.
import os
import subprocess

import gi
gi.require_version('@MODULE@', '@VERSION@')
from gi.repository import @MODULE@, GLib, GObject

HELPER = @HELPER@
TIME_LIMIT = 2
ICONS = @ICONS@


def _local_paths(files):
    paths = []
    for f in files:
        if f.get_uri_scheme() != 'file':
            continue
        location = f.get_location()
        path = location.get_path() if location is not None else None
        if path:
            paths.append(path)
    return paths


def _nul_separated(paths):
    return b''.join(os.fsencode(p) + b'\0' for p in paths)


def _menu_lines(paths):
    try:
        done = subprocess.run([HELPER, '--menu', '--null'], input=_nul_separated(paths),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=TIME_LIMIT, check=False)
    except (OSError, subprocess.SubprocessError):
        return []
    if done.returncode != 0:
        return []
    lines = []
    for raw in done.stdout.decode('utf-8', 'replace').split('\n'):
        if not raw:
            continue
        fields = raw.split('\t')
        if len(fields) != 3 or not fields[0].isdigit():
            return []
        lines.append((int(fields[0]), fields[1], fields[2]))
    return lines


def _run(name, paths):
    # Started here, in the click handler: the file manager's interpreter runs no Python
    # thread while it waits for events. Its main loop feeds the paths and reaps the helper.
    try:
        child = subprocess.Popen([HELPER, '--command', name, '--null'],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, close_fds=True,
                                 start_new_session=True)
    except OSError:
        return
    pending = [memoryview(_nul_separated(paths))]
    fd = child.stdin.fileno()
    os.set_blocking(fd, False)

    def feed(*_args):
        try:
            while pending[0]:
                pending[0] = pending[0][os.write(fd, pending[0]):]
        except BlockingIOError:
            return True
        except OSError:
            pass
        child.stdin.close()
        return False

    def reaped(_pid, status):
        child.returncode = status

    if feed():
        GLib.io_add_watch(fd, GLib.PRIORITY_DEFAULT,
                          GLib.IOCondition.OUT | GLib.IOCondition.ERR | GLib.IOCondition.HUP, feed)
    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid, reaped)


def _items(lines, start, depth, paths):
    items = []
    i = start
    while i < len(lines) and lines[i][0] == depth:
        _, name, text = lines[i]
        icon = {'icon': ICONS[name]} if name in ICONS else {}
        item = @MODULE@.MenuItem(name='TresoraExplorer::' + (name or 'menu'), label=text, **icon)
        i += 1
        if i < len(lines) and lines[i][0] > depth:
            children, i = _items(lines, i, lines[i][0], paths)
            submenu = @MODULE@.Menu()
            for child in children:
                submenu.append_item(child)
            item.set_submenu(submenu)
        else:
            item.connect('activate', lambda _item, n=name: _run(n, paths))
        items.append(item)
    return items, i


class TresoraExplorerMenu(GObject.GObject, @MODULE@.MenuProvider):
    def get_file_items(self, *args):
        paths = _local_paths(args[-1])
        if not paths:
            return []
        lines = _menu_lines(paths)
        if not lines:
            return []
        items, _ = _items(lines, 0, lines[0][0], paths)
        return items
)PY";

CString Replace(CString text, const CString& what, const CString& with) {
    for (size_t at = text.find(what); at != CString::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// A Python bytes-safe literal of the path: os.fsdecode of its bytes.
CString PythonPathLiteral(const CString& path) {
    CString lit = "os.fsdecode(b'";
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : path) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'') {
            lit += static_cast<char>(c);
        } else {
            lit += "\\x";
            lit += hex[c >> 4];
            lit += hex[c & 15];
        }
    }
    return lit + "')";
}

bool WriteText(const CString& path, const CString& text, unsigned mode, InstallReport& report) {
    try {
        std::filesystem::create_directories(Platform::FolderOf(path));
        WriteFileAtomically(path, text.data(), text.size(), mode);
        chmod(path.c_str(), mode);
        return true;
    } catch (const std::exception&) {
    } catch (...) {
    }
    report.ok = false;
    report.lines.push_back("Could not write " + path);
    return false;
}

bool RemoveFile(const CString& path, InstallReport& report) {
    if (unlink(path.c_str()) == 0) {
        report.lines.push_back("Removed " + path);
        return true;
    }
    if (errno != ENOENT) {
        report.ok = false;
        report.lines.push_back("Could not remove " + path);
    }
    return false;
}

// The items of one static menu, submenus flattened: an item inside a popup is labelled
// with the popup's text before its own.
struct FlatItem {
    CString name;
    CString text;
};
void Flatten(const MenuItem& item, const CString& prefix, std::vector<FlatItem>& out) {
    for (const MenuItem& child : item.children) {
        if (child.IsPopup())
            Flatten(child, child.text + " ", out);
        else
            out.push_back({CommandName(child.offset), prefix + child.text});
    }
}

struct StaticMenu {
    const char* id;  // file and id part
    SelectionKind kind;
    bool many;
};
const StaticMenu kStaticMenus[] = {
    {"encrypted-one", SelectionKind::Encrypted, false},
    {"encrypted-many", SelectionKind::Encrypted, true},
    {"files-one", SelectionKind::Plain, false},
    {"files-many", SelectionKind::Plain, true},
    {"folders-one", SelectionKind::Folders, false},
    {"folders-many", SelectionKind::Folders, true},
};

std::vector<FlatItem> StaticItems(MenuModel& model, const StaticMenu& m) {
    std::vector<FlatItem> items;
    Flatten(model.BuildFor(m.kind, m.many), "", items);
    return items;
}

bool IsCommon(const CString& name) { return name == "check-updates" || name == "options"; }

CString ServiceFolder() { return Platform::XdgDataHome() + "/kio/servicemenus"; }
CString MimeFolder() { return Platform::XdgDataHome() + "/mime"; }

// The program part of an Exec key. GLib looks the program up before it expands "%%", so a
// program whose path holds '%' is started through the shell, which gets the path as $0.
CString DesktopExecProgram(const CString& helper) {
    // The helper's path was checked for control characters before anything is written.
    CString out;
    Platform::DesktopExecProgram(helper, out);
    return out;
}

CString ServiceMenu(const StaticMenu& m, const std::vector<FlatItem>& items, const CString& helper) {
    CString s = "[Desktop Entry]\nType=Service\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n";
    switch (m.kind) {
    case SelectionKind::Encrypted: s += CString("MimeType=") + kMimeType + ";\n"; break;
    case SelectionKind::Plain:
        // KIO reads this key as a comma-separated list: no ';' after the type.
        s += CString("MimeType=all/allfiles;\nExcludeServiceTypes=") + kMimeType + "\n";
        break;
    default: s += "MimeType=inode/directory;\n"; break;
    }
    s += m.many ? "X-KDE-MinNumberOfUrls=2\n" : "X-KDE-RequiredNumberOfUrls=1\n";
    s += CString("X-KDE-Submenu=") + kMenuTitle + "\nActions=";
    for (const FlatItem& i : items) s += i.name + ";";
    s += "\n";
    for (const FlatItem& i : items) {
        s += "\n[Desktop Action " + i.name + "]\nName=" + i.text +
             "\nIcon=" + MenuIconName(CommandForName(i.name).value_or(-2)) + "\nExec=" +
             DesktopExecProgram(helper) + " --command " + i.name + " -- %F\n";
    }
    return s;
}

CString MimePackage() {
    return CString(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"") +
           kMimeType +
           "\">\n    <comment>Tresora encrypted file</comment>\n"
           "    <glob pattern=\"*.t2p\"/>\n  </mime-type>\n</mime-info>\n";
}

void UpdateMimeDatabase(InstallReport& report) {
    if (Platform::RunProcess({"update-mime-database", MimeFolder()}) != 0)
        report.lines.push_back("update-mime-database failed; run: update-mime-database " +
                               MimeFolder());
}

// ---- Thunar ------------------------------------------------------------------------------

CString ThunarUserFile() { return Platform::XdgConfigHome() + "/Thunar/uca.xml"; }

CString FirstSystemUcaFile() {
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    CString list = dirs && *dirs ? dirs : "/etc/xdg";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == CString::npos) end = list.size();
        CString d = list.substr(start, end - start);
        if (!d.empty() && d[0] == '/') {
            CString f = d + "/Thunar/uca.xml";
            if (access(f.c_str(), R_OK) == 0) return f;
        }
        start = end + 1;
    }
    return {};
}

// The file to change: the user's, at its link's target when it is a link.
CString ResolveLink(const CString& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    auto target = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    if (target.is_relative()) target = std::filesystem::path(path).parent_path() / target;
    return ResolveLink(target.lexically_normal().string());
}

// Thunar's patterns are case-sensitive globs; an encrypted file's extension is not.
const char* const kEncryptedPatterns = "*.t2p;*.T2P;*.t2P;*.T2p";

// Thunar expands field codes in the whole command before the shell reads it: a literal '%'
// is written "%%".
CString ThunarCommandQuote(const CString& path) { return Replace(ShellQuote(path), "%", "%%"); }

// The user's uca.xml is changed as text: the suite's own <action> elements are cut out and
// written anew before </actions>, and every other byte stays as the user wrote it (whitespace
// in commands, comments, CDATA, entities, a document type with its internal subset). tinyxml2
// checks the file and says which actions are ours; a small scanner finds where each element
// of the list starts and ends, and the two must agree on the list before anything is written.

constexpr size_t kMaxUcaSize = 16u << 20;

// Where the elements of the top element stand in the text.
struct UcaLayout {
    struct Span {
        size_t begin = 0;
        size_t end = CString::npos;  // one past the element's last byte
        CString name;
    };
    int roots = 0;
    CString rootName;
    size_t rootClose = CString::npos;       // "</actions>"
    size_t rootEmptySlash = CString::npos;  // the '/' of "<actions/>"
    std::vector<Span> children;
};

// Index one past a quoted value that opens at `at`, or npos.
size_t SkipQuoted(const CString& text, size_t at) {
    size_t close = text.find(text[at], at + 1);
    return close == CString::npos ? close : close + 1;
}

// One past the '>' that ends the markup declaration opening at `at` ("<!DOCTYPE ... [ ... ]>"),
// or npos.
size_t SkipDeclaration(const CString& text, size_t at) {
    int brackets = 0;
    for (size_t i = at + 2; i < text.size();) {
        char c = text[i];
        if (c == '"' || c == '\'') {
            i = SkipQuoted(text, i);
            if (i == CString::npos) return i;
        } else if (text.compare(i, 4, "<!--") == 0) {
            size_t close = text.find("-->", i + 4);
            if (close == CString::npos) return close;
            i = close + 3;
        } else {
            if (c == '[') ++brackets;
            else if (c == ']') --brackets;
            else if (c == '>' && brackets <= 0) return i + 1;
            ++i;
        }
    }
    return CString::npos;
}

bool ScanUcaLayout(const CString& text, UcaLayout& out) {
    int depth = 0;
    for (size_t i = text.find('<'); i != CString::npos; i = text.find('<', i)) {
        size_t next = CString::npos;
        if (text.compare(i, 4, "<!--") == 0) {
            next = text.find("-->", i + 4);
            if (next != CString::npos) next += 3;
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            next = text.find("]]>", i + 9);
            if (next != CString::npos) next += 3;
        } else if (text.compare(i, 2, "<?") == 0) {
            next = text.find("?>", i + 2);
            if (next != CString::npos) next += 2;
        } else if (text.compare(i, 2, "<!") == 0) {
            next = SkipDeclaration(text, i);
        } else if (text.compare(i, 2, "</") == 0) {
            next = text.find('>', i);
            if (next == CString::npos || depth == 0) return false;
            ++next;
            --depth;
            if (depth == 1 && !out.children.empty()) out.children.back().end = next;
            if (depth == 0) out.rootClose = i;
        } else {
            size_t j = i + 1;
            while (j < text.size() && text[j] != '>') {
                if (text[j] == '"' || text[j] == '\'') {
                    j = SkipQuoted(text, j);
                    if (j == CString::npos) return false;
                } else {
                    ++j;
                }
            }
            if (j >= text.size()) return false;
            const bool empty = text[j - 1] == '/';
            size_t nameEnd = text.find_first_of(" \t\r\n/>", i + 1);
            CString name = text.substr(i + 1, nameEnd - i - 1);
            if (depth == 0) {
                ++out.roots;
                out.rootName = name;
                if (empty) out.rootEmptySlash = j - 1;
            } else if (depth == 1) {
                out.children.push_back({i, empty ? j + 1 : CString::npos, name});
            }
            if (!empty) ++depth;
            next = j + 1;
        }
        if (next == CString::npos) return false;
        i = next;
    }
    return depth == 0;
}

bool IsOurAction(const tinyxml2::XMLElement* action) {
    const tinyxml2::XMLElement* id = action->FirstChildElement("unique-id");
    const char* text = id ? id->GetText() : nullptr;
    return text && CString(text).rfind(CString(kMenuId) + "-", 0) == 0;
}

// The spans of our actions in the text, each widened to its whole lines when it stands alone
// on them, or to the line end written after it. Empty with `error` set when the file is not a
// list of actions that both readers see alike.
bool FindOurActions(const CString& text, UcaLayout& layout,
                    std::vector<std::pair<size_t, size_t>>& ours, CString& error) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        error = doc.ErrorStr();
        return false;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root || CString(root->Name()) != "actions" || root->NextSiblingElement()) {
        error = "its top element is not one <actions>";
        return false;
    }
    if (!ScanUcaLayout(text, layout) || layout.roots != 1 || layout.rootName != "actions") {
        error = "its layout could not be followed";
        return false;
    }
    size_t k = 0;
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e;
         e = e->NextSiblingElement(), ++k) {
        if (k >= layout.children.size() || layout.children[k].name != e->Name() ||
            layout.children[k].end == CString::npos) {
            error = "its layout could not be followed";
            return false;
        }
        if (CString(e->Name()) != "action" || !IsOurAction(e)) continue;
        size_t begin = layout.children[k].begin, end = layout.children[k].end;
        size_t lineStart = begin;
        while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t'))
            --lineStart;
        size_t after = end;
        while (after < text.size() && (text[after] == ' ' || text[after] == '\t' || text[after] == '\r'))
            ++after;
        if ((lineStart == 0 || text[lineStart - 1] == '\n') && after < text.size() && text[after] == '\n')
            ours.emplace_back(lineStart, after + 1);
        else if (end < text.size() && text[end] == '\n')
            ours.emplace_back(begin, end + 1);
        else
            ours.emplace_back(begin, end);
    }
    if (k != layout.children.size()) {
        error = "its layout could not be followed";
        return false;
    }
    return true;
}

// The text without our actions, and where in it new ones go.
CString WithoutOurActions(const CString& text, const UcaLayout& layout,
                          const std::vector<std::pair<size_t, size_t>>& ours, size_t& insertAt) {
    CString kept;
    size_t from = 0;
    size_t anchor = layout.rootClose != CString::npos ? layout.rootClose : layout.rootEmptySlash;
    size_t shift = 0;
    for (auto [begin, end] : ours) {
        kept.append(text, from, begin - from);
        if (anchor != CString::npos && end <= anchor) shift += end - begin;
        from = end;
    }
    kept.append(text, from, CString::npos);
    insertAt = anchor == CString::npos ? CString::npos : anchor - shift;
    if (layout.rootClose != CString::npos) {
        size_t lineStart = insertAt;
        while (lineStart > 0 && (kept[lineStart - 1] == ' ' || kept[lineStart - 1] == '\t'))
            --lineStart;
        if (lineStart == 0 || kept[lineStart - 1] == '\n') insertAt = lineStart;
    }
    return kept;
}

// Thunar's count of selected files, "min-max" in decimal; one that does not read as such
// ("1", "2-*") either limits nothing or shows the action never.
constexpr const char* kThunarOneFile = "1-1";
constexpr const char* kThunarSeveralFiles = "2-2147483647";

struct ThunarAction {
    CString id;
    FlatItem item;
    const char* range;
    const char* patterns;
    bool files;
    bool folders;
};

// One line of XML per action, escaped by tinyxml2's printer.
CString ActionText(const ThunarAction& a, const CString& helper) {
    tinyxml2::XMLPrinter printer(nullptr, true);
    printer.OpenElement("action", true);
    auto add = [&printer](const char* name, const CString& text) {
        printer.OpenElement(name, true);
        if (!text.empty()) printer.PushText(text.c_str());
        printer.CloseElement(true);
    };
    add("icon", MenuIconName(CommandForName(a.item.name).value_or(-2)));
    add("name", a.item.text);
    add("submenu", kMenuTitle);
    add("unique-id", a.id);
    add("command", ThunarCommandQuote(helper) + " --command " + a.item.name + " -- %F");
    add("description", "");
    add("range", a.range);
    add("patterns", a.patterns);
    if (a.files)
        for (const char* t : {"audio-files", "image-files", "other-files", "text-files", "video-files"})
            add(t, "");
    if (a.folders) add("directories", "");
    printer.CloseElement(true);
    return CString(printer.CStr()) + "\n";
}

// Thunar can only add conditions, never exclude a name, so a .t2p also matches the plain
// files' items; an item that the encrypted and the plain menus share (same command, same
// text) is written once, for both, so that it shows once.
std::vector<ThunarAction> ThunarActions(MenuModel& model) {
    const CString prefix = CString(kMenuId) + "-";
    std::vector<ThunarAction> actions;
    for (const StaticMenu& m : kStaticMenus) {
        const bool encrypted = m.kind == SelectionKind::Encrypted;
        const bool folders = m.kind == SelectionKind::Folders;
        std::vector<FlatItem> plain;
        if (encrypted) plain = StaticItems(model, {"", SelectionKind::Plain, m.many});
        for (const FlatItem& item : StaticItems(model, m)) {
            if (IsCommon(item.name)) continue;
            bool shared = false;
            for (const FlatItem& p : plain) shared = shared || (p.name == item.name && p.text == item.text);
            if (shared) continue;
            actions.push_back({prefix + m.id + "-" + item.name, item,
                               m.many ? kThunarSeveralFiles : kThunarOneFile,
                               encrypted ? kEncryptedPatterns : "*", !folders, folders});
        }
    }
    for (const char* common : {"check-updates", "options"}) {
        FlatItem item{common, common == CString("options") ? "Options" : "Check for updates"};
        actions.push_back({prefix + common, item, "*", "*", true, true});
    }
    return actions;
}

// The whole of a regular file, up to one byte past the size limit; a FIFO or device is
// refused without waiting on it.
bool ReadWholeFile(const CString& path, CString& text, CString& error) {
    const Platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = !fd ? "it could not be opened" : "it is not a regular file";
        return false;
    }
    char buf[65536];
    ssize_t n = 0;
    while (text.size() <= kMaxUcaSize && (n = read(fd.Get(), buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    const bool ok = n >= 0;
    if (!ok) error = "it could not be read";
    else if (text.size() > kMaxUcaSize) error = "it is larger than 16 MiB";
    return ok && text.size() <= kMaxUcaSize;
}

void UpdateThunar(MenuModel* model, const CString& helper, InstallReport& report) {
    const CString user = ResolveLink(ThunarUserFile());
    const bool haveUserFile = access(user.c_str(), F_OK) == 0;
    if (!model && !haveUserFile) return;
    const CString source = haveUserFile ? user : FirstSystemUcaFile();

    CString text;
    CString kept;
    size_t insertAt = CString::npos;
    if (!source.empty()) {
        UcaLayout layout;
        std::vector<std::pair<size_t, size_t>> ours;
        CString error;
        if (!ReadWholeFile(source, text, error) || !FindOurActions(text, layout, ours, error)) {
            report.ok = false;
            report.lines.push_back("Left " + source + " unchanged: it is not a readable list of actions (" +
                                   error + ")");
            return;
        }
        kept = WithoutOurActions(text, layout, ours, insertAt);
        if (!model && ours.empty()) return;
    }

    CString result = kept;
    if (model) {
        CString block;
        for (const ThunarAction& a : ThunarActions(*model)) block += ActionText(a, helper);
        if (source.empty())
            result = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + block + "</actions>\n";
        else if (kept.compare(insertAt, 2, "/>") == 0)  // "<actions/>"
            result = kept.substr(0, insertAt) + ">\n" + block + "</actions>" + kept.substr(insertAt + 2);
        else
            result = kept.substr(0, insertAt) + block + kept.substr(insertAt);
    }
    if (haveUserFile && result == text) return;

    struct stat st;
    const unsigned mode = stat(user.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // The file as it was stays beside it until the next change, under a name of the suite's
    // own: a "uca.xml.bak" the user keeps there is the user's.
    if (haveUserFile && !WriteText(user + ".tresora-backup", text, mode, report)) return;
    if (WriteText(user, result, mode, report))
        report.lines.push_back((model ? "Wrote " : "Removed our actions from ") + user);
}

// The icon of every item as a Python dict from command name ('' for the top popup).
CString IconTable() {
    CString table = "{'': '" + MenuIconName(-1) + "'";
    for (int offset = 0; offset < kCommandCount; ++offset)
        table += ", '" + CommandName(offset) + "': '" + MenuIconName(offset) + "'";
    return table + "}";
}

}  // namespace

CString PythonProvider(const CString& hostName, const CString& helper) {
    for (const Host& h : kPythonHosts) {
        if (hostName != h.name) continue;
        CString s = Replace(kProviderTemplate, "@MODULE@", h.module);
        s = Replace(s, "@VERSION@", h.version);
        s = Replace(s, "@ICONS@", h.icons ? IconTable() : CString("{}"));
        return Replace(s, "@HELPER@", PythonPathLiteral(helper));
    }
    return {};
}

CString ShellQuote(const CString& s) {
    CString q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

CString DesktopExecQuote(const CString& s) {
    CString out;
    Platform::QuoteDesktopExecArgument(s, out);
    return out;
}

InstallReport InstallMenus(const CString& helper) {
    InstallReport report;
    if (helper.empty() || helper[0] != '/' || helper.find('\n') != CString::npos ||
        helper.find('\r') != CString::npos) {
        report.ok = false;
        report.lines.push_back("The helper's path must be absolute and on one line: " + helper);
        return report;
    }
    const CString data = Platform::XdgDataHome();
    for (const Host& h : kPythonHosts) {
        CString path = data + "/" + h.name + "-python/extensions/" + kProviderFile;
        if (WriteText(path, PythonProvider(h.name, helper), 0644, report))
            report.lines.push_back("Wrote " + path);
    }

    if (WriteText(MimeFolder() + "/packages/" + kMimePackage, MimePackage(), 0644, report))
        UpdateMimeDatabase(report);

    MenuModel model;
    model.DetectClouds();
    for (const StaticMenu& m : kStaticMenus) {
        CString path = ServiceFolder() + "/" + kMenuId + "-" + m.id + ".desktop";
        if (WriteText(path, ServiceMenu(m, StaticItems(model, m), helper), 0755, report))
            report.lines.push_back("Wrote " + path);
    }

    UpdateThunar(&model, helper, report);
    report.lines.push_back(
        "Restart the file managers to see the menu: nautilus -q, nemo -q, caja -q, thunar -q, "
        "and close Dolphin's windows.");
    return report;
}

InstallReport UninstallMenus() {
    InstallReport report;
    const CString data = Platform::XdgDataHome();
    for (const Host& h : kPythonHosts)
        RemoveFile(data + "/" + h.name + "-python/extensions/" + kProviderFile, report);
    if (RemoveFile(MimeFolder() + "/packages/" + kMimePackage, report)) UpdateMimeDatabase(report);
    for (const StaticMenu& m : kStaticMenus)
        RemoveFile(ServiceFolder() + "/" + kMenuId + "-" + m.id + ".desktop", report);
    UpdateThunar(nullptr, {}, report);
    report.lines.push_back(
        "Restart the file managers to drop the menu: nautilus -q, nemo -q, caja -q, thunar -q, "
        "and close Dolphin's windows.");
    return report;
}

}  // namespace Tresora::Explorer

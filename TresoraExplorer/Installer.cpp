#include "TresoraExplorer/Installer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <tinyxml.h>

#include "TresoraExplorer/MenuModel.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/Process.h"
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
import threading

import gi
gi.require_version('@MODULE@', '@VERSION@')
from gi.repository import @MODULE@, GObject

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
    data = _nul_separated(paths)

    def feed():
        try:
            child = subprocess.Popen([HELPER, '--command', name, '--null'],
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, close_fds=True,
                                     start_new_session=True)
            child.stdin.write(data)
            child.stdin.close()
            child.wait()
        except OSError:
            pass

    threading.Thread(target=feed, daemon=True).start()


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
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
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

CString ServiceMenu(const StaticMenu& m, const std::vector<FlatItem>& items, const CString& helper) {
    CString s = "[Desktop Entry]\nType=Service\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n";
    switch (m.kind) {
    case SelectionKind::Encrypted: s += CString("MimeType=") + kMimeType + ";\n"; break;
    case SelectionKind::Plain:
        s += CString("MimeType=all/allfiles;\nExcludeServiceTypes=") + kMimeType + ";\n";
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
             DesktopExecQuote(helper) + " --command " + i.name + " -- %F\n";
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

bool IsOurAction(TiXmlElement* action) {
    TiXmlElement* id = action->FirstChildElement("unique-id");
    const char* text = id ? id->GetText() : nullptr;
    return text && CString(text).rfind(CString(kMenuId) + "-", 0) == 0;
}

// Removes our actions; true when one was there.
bool RemoveOurActions(TiXmlElement* root) {
    bool removed = false;
    for (TiXmlElement* a = root->FirstChildElement("action"); a;) {
        TiXmlElement* next = a->NextSiblingElement("action");
        if (IsOurAction(a)) {
            root->RemoveChild(a);
            removed = true;
        }
        a = next;
    }
    return removed;
}

void AddText(TiXmlElement* parent, const char* name, const CString& text) {
    auto* e = new TiXmlElement(name);
    if (!text.empty()) e->LinkEndChild(new TiXmlText(text.c_str()));
    parent->LinkEndChild(e);
}

void AddAction(TiXmlElement* root, const CString& id, const FlatItem& item, const CString& helper,
               const char* range, const char* patterns, bool files, bool folders) {
    auto* a = new TiXmlElement("action");
    AddText(a, "icon", MenuIconName(CommandForName(item.name).value_or(-2)));
    AddText(a, "name", item.text);
    AddText(a, "submenu", kMenuTitle);
    AddText(a, "unique-id", id);
    AddText(a, "command", ShellQuote(helper) + " --command " + item.name + " -- %F");
    AddText(a, "description", "");
    AddText(a, "range", range);
    AddText(a, "patterns", patterns);
    if (files)
        for (const char* t : {"audio-files", "image-files", "other-files", "text-files",
                              "video-files"})
            a->LinkEndChild(new TiXmlElement(t));
    if (folders) a->LinkEndChild(new TiXmlElement("directories"));
    root->LinkEndChild(a);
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

bool SaveDocument(TiXmlDocument& doc, const CString& path, InstallReport& report) {
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    doc.Accept(&printer);
    CString text = printer.CStr();
    struct stat st;
    unsigned mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    return WriteText(path, text, mode, report);
}

void UpdateThunar(MenuModel* model, const CString& helper, InstallReport& report) {
    const CString user = ResolveLink(ThunarUserFile());
    TiXmlDocument doc;
    bool haveUserFile = access(user.c_str(), F_OK) == 0;
    CString source = haveUserFile ? user : FirstSystemUcaFile();
    if (!source.empty()) {
        CString text;
        FILE* in = fopen(source.c_str(), "rb");
        if (in) {
            char buf[65536];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
            fclose(in);
        }
        doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (!in || doc.Error() || !doc.RootElement() ||
            CString(doc.RootElement()->Value()) != "actions") {
            report.ok = false;
            report.lines.push_back("Left " + source +
                                   " unchanged: it is not a readable list of actions");
            return;
        }
    }
    if (!model) {  // removing
        if (!haveUserFile) return;
        if (RemoveOurActions(doc.RootElement()) && SaveDocument(doc, user, report))
            report.lines.push_back("Removed our actions from " + user);
        return;
    }
    if (!doc.RootElement()) {
        doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
        doc.LinkEndChild(new TiXmlElement("actions"));
    }
    TiXmlElement* root = doc.RootElement();
    RemoveOurActions(root);
    const CString prefix = CString(kMenuId) + "-";
    for (const StaticMenu& m : kStaticMenus) {
        const bool encrypted = m.kind == SelectionKind::Encrypted;
        const bool folders = m.kind == SelectionKind::Folders;
        for (const FlatItem& item : StaticItems(*model, m)) {
            if (IsCommon(item.name)) continue;
            AddAction(root, prefix + m.id + "-" + item.name, item, helper, m.many ? "2-*" : "1",
                      encrypted ? "*.t2p" : "*", !folders, folders);
        }
    }
    for (const char* common : {"check-updates", "options"}) {
        FlatItem item{common, common == CString("options") ? "Options" : "Check for updates"};
        AddAction(root, prefix + common, item, helper, "*", "*", true, true);
    }
    if (SaveDocument(doc, user, report)) report.lines.push_back("Wrote " + user);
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
    // Inside double quotes '"', '`', '$' and '\' take a backslash; the key file then doubles
    // every backslash, and '%' is written "%%".
    CString quoted = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$') quoted += CString("\\\\") + c;
        else if (c == '\\') quoted += "\\\\\\\\";
        else if (c == '%') quoted += "%%";
        else quoted += c;
    }
    return quoted + "\"";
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

#include "platform/SettingsStore.h"

#include <errno.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/XdgFolders.h"

namespace Tresora::Platform {

// File layout, one item a line:
//   [HKEY_CURRENT_USER\Software\Tresora2Pro]
//   "cipher"=dword:00000001
//   "noteloc"="C:\\notes"
// Texts in quotes escape backslash, quote, newline, carriage return and tab.

namespace {
const char* RootName(SettingsRoot r) {
    return r == SettingsRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

CString Quote(const CString& s) {
    CString out = "\"";
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted text at s[pos]; pos ends after the closing quote.
bool Unquote(const CString& s, size_t& pos, CString& out) {
    if (pos >= s.size() || s[pos] != '"') return false;
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (++pos >= s.size()) return false;
            switch (s[pos]) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: out += s[pos];
            }
        } else {
            out += c;
        }
    }
    return false;
}

class LockFile {
public:
    explicit LockFile(const CString& path) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    ::close(m_fd);
                    m_fd = -1;
                    break;
                }
            }
        }
    }
    ~LockFile() {
        if (m_fd >= 0) ::close(m_fd);  // closing drops the lock
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
}  // namespace

SettingsStore SettingsStore::ForCurrentUser() { return SettingsStore(XdgConfigHome() + "/tresora2pro"); }

SettingsStore::SettingsStore(CString folder)
    : m_folder(std::move(folder)), m_file(m_folder + "/settings"), m_lockFile(m_folder + "/settings.lock") {}

CString SettingsStore::MapKey(SettingsRoot root, const CString& keyPath, const CString& name) {
    CString k = RootName(root);
    k += '\0';
    k += ToLowerAscii(keyPath);
    k += '\0';
    k += ToLowerAscii(name);
    return k;
}

bool SettingsStore::Load(Map& map) const {
    map.clear();
    CFile f;
    CFileException e(CFileException::none, 0, m_file);
    if (!f.Open(m_file, CFile::modeRead | CFile::noFollow, &e)) return e.m_lOsError == ENOENT;
    CString data;
    try {
        char buf[8192];
        size_t n;
        while ((n = f.Read(buf, sizeof buf)) > 0) data.append(buf, n);
    } catch (const CFileException&) {
        return false;
    }

    SettingsRoot root = SettingsRoot::CurrentUser;
    CString keyPath;
    bool inSection = false;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == CString::npos) end = data.size();
        CString line = data.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inSection = false;
            if (line.back() != ']') continue;
            CString inner = line.substr(1, line.size() - 2);
            size_t slash = inner.find('\\');
            CString rootText = inner.substr(0, slash);
            if (rootText == "HKEY_CURRENT_USER") root = SettingsRoot::CurrentUser;
            else if (rootText == "HKEY_LOCAL_MACHINE") root = SettingsRoot::LocalMachine;
            else continue;
            keyPath = slash == CString::npos ? CString() : inner.substr(slash + 1);
            inSection = true;
            continue;
        }
        if (!inSection) continue;
        size_t pos = 0;
        CString name;
        if (!Unquote(line, pos, name) || pos >= line.size() || line[pos] != '=') continue;
        ++pos;
        Entry entry{root, keyPath, name, {}};
        if (line.compare(pos, 6, "dword:") == 0) {
            CString hex = line.substr(pos + 6);
            if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != CString::npos)
                continue;
            entry.value = SettingValue::Dword(uint32_t(std::stoul(hex, nullptr, 16)));
        } else {
            CString text;
            if (!Unquote(line, pos, text)) continue;
            entry.value = SettingValue::String(std::move(text));
        }
        map[MapKey(root, keyPath, name)] = std::move(entry);
    }
    return true;
}

CString SettingsStore::Serialize(const Map& map) {
    // Group by key, in the order of the map (root, key path, name).
    CString out = "# Tresora 2 Professional settings\n";
    CString currentSection;
    for (const auto& [k, e] : map) {
        CString section = CString("[") + RootName(e.root) + (e.keyPath.empty() ? "" : "\\") + e.keyPath + "]";
        if (Platform::ToLowerAscii(section) != Platform::ToLowerAscii(currentSection)) {
            out += "\n" + section + "\n";
            currentSection = section;
        }
        out += Quote(e.name) + "=";
        if (e.value.type == SettingValue::Type::Dword) {
            char hex[16];
            snprintf(hex, sizeof hex, "dword:%08x", e.value.dword);
            out += hex;
        } else {
            out += Quote(e.value.text);
        }
        out += "\n";
    }
    return out;
}

bool SettingsStore::Read(SettingsRoot root, const CString& keyPath, const CString& name,
                         SettingValue& out) const {
    Map map;
    if (!Load(map)) return false;
    auto it = map.find(MapKey(root, keyPath, name));
    if (it == map.end()) return false;
    out = it->second.value;
    return true;
}

bool SettingsStore::Modify(SettingsRoot root, const CString& keyPath, const CString& name,
                           const std::optional<SettingValue>& value) const {
    try {
        EnsurePrivateFolder(m_folder);
        LockFile lock(m_lockFile);
        if (!lock.Held()) return false;
        Map map;
        if (!Load(map)) return false;
        CString k = MapKey(root, keyPath, name);
        if (value) {
            auto it = map.find(k);
            if (it != map.end()) it->second.value = *value;  // keeps the stored spelling
            else map[k] = Entry{root, keyPath, name, *value};
        } else if (map.erase(k) == 0) {
            return true;
        }
        CString text = Serialize(map);
        WriteFileAtomically(m_file, text.data(), text.size(), 0600);
        return true;
    } catch (const CFileException&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool SettingsStore::Write(SettingsRoot root, const CString& keyPath, const CString& name,
                          const SettingValue& value) const {
    return Modify(root, keyPath, name, value);
}

bool SettingsStore::Delete(SettingsRoot root, const CString& keyPath, const CString& name) const {
    return Modify(root, keyPath, name, std::nullopt);
}

}  // namespace Tresora::Platform

/*
 * Keeps registry-like settings in one text file, addressed by root, key path and name. Load turns
 * the file into a Document: the raw lines, a map of values, the lines that define each value and
 * the last line of each section. Read looks a value up in a fresh Document; Write and Delete both
 * go through Modify, which loads under the lock file, edits the lines and writes the whole file
 * back. Lines the parser does not understand stay among the raw lines and so survive a rewrite.
 */
#include "platform/SettingsStore.h"

#include <errno.h>
#include <stdio.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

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

// A value has to stay on one line, as the file is split at newlines before any quotes are read.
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
    // On failure pos and out may already have changed, so callers use them only after true.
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
                // Covers the escaped quote and backslash; any other escaped character stands for
                // itself, so \x reads as x.
                default: out += s[pos];
            }
        } else {
            out += c;
        }
    }
    return false;
}

}  // namespace

SettingsStore SettingsStore::ForCurrentUser() { return SettingsStore(XdgConfigHome() + "/tresora2pro"); }

SettingsStore::SettingsStore(CString folder)
    : m_folder(std::move(folder)), m_file(m_folder + "/settings"), m_lockFile(m_folder + "/settings.lock") {}

// Key path and name are lowered, so lookups ignore ASCII case. The NULs keep the parts apart: path
// "ab" with name "c" does not collide with path "a" and name "bc".
CString SettingsStore::MapKey(SettingsRoot root, const CString& keyPath, const CString& name) {
    CString k = RootName(root);
    k += '\0';
    k += ToLowerAscii(keyPath);
    k += '\0';
    k += ToLowerAscii(name);
    return k;
}

namespace {

CString SectionHeader(SettingsRoot root, const CString& keyPath) {
    // An empty key path gives the root alone, without a trailing backslash.
    return CString("[") + RootName(root) + (keyPath.empty() ? "" : "\\") + keyPath + "]";
}

CString ValueLine(const CString& name, const SettingValue& value) {
    CString line = Quote(name) + "=";
    if (value.type == SettingValue::Type::Dword) {
        char hex[16];
        // Padded to eight digits because Load accepts exactly eight; 1 becomes dword:00000001.
        // With the terminator that is 15 of the 16 bytes.
        snprintf(hex, sizeof hex, "dword:%08x", value.dword);
        line += hex;
    } else {
        line += Quote(value.text);
    }
    return line;
}

// Tells standard error about a line the store skipped, once per process for each file, line
// number and text. Only the number is shown: the line may hold a value not meant to be seen.
void ReportSkippedLine(const CString& file, size_t number, const CString& text) {
    static std::mutex mutex;
    static std::set<CString> told;
    CString key = file + '\0' + std::to_string(number) + '\0' + text;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // insert reports whether the key was new; the message itself is printed after the lock is
        // released.
        if (!told.insert(key).second) return;
    }
    fprintf(stderr, "Settings file %s, line %zu: not understood; skipped and kept as it is.\n",
            file.c_str(), number);
}

}  // namespace

bool SettingsStore::Load(Document& doc) const {
    doc = Document();
    CFile f;
    CFileException e(CFileException::none, 0, m_file);
    // A file that does not exist yet is an empty store and counts as success. Any other failure
    // returns false, which stops Modify from replacing a file it could not read.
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
    CString section;  // lower case; empty outside a known section
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        // A last line without a newline is taken too, while a final newline adds no empty line:
        // "a\nb\n" gives two lines.
        if (end == CString::npos) end = data.size();
        doc.lines.push_back(data.substr(start, end - start));
        start = end + 1;
        const size_t index = doc.lines.size() - 1;
        // A copy, so that dropping the carriage return below leaves the stored line as it was for
        // rewriting.
        CString line = doc.lines.back();
        // Written by hand on Windows.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') {
            // A comment extends its section but a blank line does not, so a new value goes above
            // the blank lines that end a section.
            if (!section.empty() && !line.empty()) doc.sectionEnd[section] = index;
            continue;
        }
        bool understood = false;
        if (line[0] == '[') {
            // Forgotten before the header is judged: below an unknown header, values are skipped
            // rather than credited to the section before it.
            section.clear();
            if (line.back() == ']') {
                CString inner = line.substr(1, line.size() - 2);
                // The first backslash parts root from key path:
                // HKEY_CURRENT_USER\Software\Tresora2Pro gives the path Software\Tresora2Pro.
                // Without one, the whole text is the root and the path is empty.
                size_t slash = inner.find('\\');
                CString rootText = inner.substr(0, slash);
                if (rootText == "HKEY_CURRENT_USER" || rootText == "HKEY_LOCAL_MACHINE") {
                    root = rootText == "HKEY_LOCAL_MACHINE" ? SettingsRoot::LocalMachine
                                                             : SettingsRoot::CurrentUser;
                    keyPath = slash == CString::npos ? CString() : inner.substr(slash + 1);
                    section = ToLowerAscii(SectionHeader(root, keyPath));
                    // A section that appears twice keeps its last place, so new values join the
                    // later one.
                    doc.sectionEnd[section] = index;
                    understood = true;
                }
            }
        } else if (!section.empty()) {
            // Set before the line is parsed, so a line that is not understood still belongs to the
            // section and new values go after it.
            doc.sectionEnd[section] = index;
            size_t pos = 0;
            CString name;
            if (Unquote(line, pos, name) && pos < line.size() && line[pos] == '=') {
                ++pos;
                Entry entry{root, keyPath, name, {}};
                if (line.compare(pos, 6, "dword:") == 0) {
                    CString hex = line.substr(pos + 6);
                    // Exactly eight hex digits fit 32 bits, so stoul below can neither throw nor
                    // overflow.
                    if (hex.size() == 8 && hex.find_first_not_of("0123456789abcdefABCDEF") == CString::npos) {
                        entry.value = SettingValue::Dword(uint32_t(std::stoul(hex, nullptr, 16)));
                        understood = true;
                    }
                } else {
                    CString text;
                    // Anything after the closing quote makes the whole line not understood.
                    understood = Unquote(line, pos, text) && pos == line.size();
                    entry.value = SettingValue::String(std::move(text));
                }
                if (understood) {
                    CString key = MapKey(root, keyPath, name);
                    // A later definition replaces an earlier one, while linesOf collects them all
                    // in file order: its last index is the line in force.
                    doc.map[key] = std::move(entry);
                    doc.linesOf[key].push_back(index);
                }
            }
        }
        if (!understood) ReportSkippedLine(m_file, index + 1, doc.lines.back());
    }
    return true;
}

bool SettingsStore::Read(SettingsRoot root, const CString& keyPath, const CString& name,
                         SettingValue& out) const {
    // The file is parsed anew for each call and no lock is taken, so changes by other processes
    // are seen. False covers an unreadable file as well as a missing value, and out is then
    // unchanged.
    Document doc;
    if (!Load(doc)) return false;
    auto it = doc.map.find(MapKey(root, keyPath, name));
    if (it == doc.map.end()) return false;
    out = it->second.value;
    return true;
}

// Sets the value, or removes it when value is nullopt.
bool SettingsStore::Modify(SettingsRoot root, const CString& keyPath, const CString& name,
                           const std::optional<SettingValue>& value) const {
    try {
        // The lock file lies in this folder, so the folder must exist first.
        EnsurePrivateFolder(m_folder);
        // Held until the function returns. Loading only after this point matters: with an earlier
        // copy, a change another writer made in between would be written over.
        const UniqueFd lock = HoldLockFile(m_lockFile);
        if (!lock) return false;
        Document doc;
        if (!Load(doc)) return false;
        // Lines added keep the file's line ends.
        const bool crlf = !doc.lines.empty() && !doc.lines[0].empty() && doc.lines[0].back() == '\r';
        const CString lineEnd = crlf ? "\r" : "";
        // Also guarantees at least one line, which the call to back() further down relies on.
        if (doc.lines.empty()) doc.lines.push_back("# Tresora 2 Professional settings");
        const CString k = MapKey(root, keyPath, name);
        auto it = doc.map.find(k);
        if (value) {
            if (it != doc.map.end()) {
                // The stored spelling of the name stays; so does the line's place and its end.
                CString& line = doc.lines[doc.linesOf[k].back()];
                bool cr = !line.empty() && line.back() == '\r';
                // The line is built anew from the value, so its type may change between dword and
                // text.
                line = ValueLine(it->second.name, *value) + (cr ? "\r" : "");
            } else {
                const CString section = SectionHeader(root, keyPath);
                auto end = doc.sectionEnd.find(ToLowerAscii(section));
                if (end != doc.sectionEnd.end()) {
                    // sectionEnd is the index of the section's last line, so with 4 the new line
                    // becomes index 5.
                    doc.lines.insert(doc.lines.begin() + long(end->second) + 1,
                                     ValueLine(name, *value) + lineEnd);
                } else {
                    // A blank line sets the new section off unless the file already ends with one.
                    if (!doc.lines.back().empty() && doc.lines.back() != "\r")
                        doc.lines.push_back(lineEnd);
                    doc.lines.push_back(section + lineEnd);
                    doc.lines.push_back(ValueLine(name, *value) + lineEnd);
                }
            }
        } else {
            // Deleting a value that is not there succeeds without touching the file.
            if (it == doc.map.end()) return true;
            // Every line that defines the value goes, earlier ones a later one overrode too.
            const std::vector<size_t>& drop = doc.linesOf[k];
            // The indices in drop refer to the lines as loaded; erasing in place would shift them,
            // so the survivors are moved to a new list.
            std::vector<CString> kept;
            for (size_t i = 0; i < doc.lines.size(); ++i)
                if (std::find(drop.begin(), drop.end(), i) == drop.end())
                    kept.push_back(std::move(doc.lines[i]));
            doc.lines = std::move(kept);
        }
        CString text;
        // Each line gets its newline back, so the file ends with one even if it did not before.
        for (const CString& line : doc.lines) text += line + "\n";
        WriteFileAtomically(m_file, text.data(), text.size(), 0600);
        return true;
    } catch (const CFileException&) {
        // Callers get a plain false for a failed folder, lock or write; exceptions of these two
        // kinds do not leave the store.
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

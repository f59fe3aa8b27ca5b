// The type name of a file as the desktop shows it, from the shared MIME database
// (shared-mime-info): the file name's glob gives the MIME type, the type's description file
// its English comment. The database is read once per process.
#include <fnmatch.h>
#include <string.h>
#include <stdlib.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "core/library/ShellTypeName.h"

using Tresora::Platform::ToLowerAscii;

namespace {

struct Glob {
    int weight = 0;
    CString type;
    CString pattern;
    bool caseSensitive = false;
};

class MimeDatabase {
    using Index = std::unordered_map<CString, std::vector<Glob>>;

public:
    static MimeDatabase& Instance() {
        static MimeDatabase db;
        return db;
    }

    CString TypeName(const CString& fileName) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Glob* best = Match(fileName);
        if (!best) return CString();
        auto cached = m_comments.find(best->type);
        if (cached != m_comments.end()) return cached->second;
        CString comment = ReadComment(best->type);
        m_comments.emplace(best->type, comment);
        return comment;
    }

private:
    MimeDatabase() {
        for (const CString& dir : DataFolders()) {
            std::ifstream in(dir + "/mime/globs2");
            if (!in) continue;
            m_folders.push_back(dir + "/mime");
            std::string line;
            while (std::getline(in, line)) Add(line);
        }
    }

    static std::vector<CString> DataFolders() {
        // Most important first: the user's own data home, then the system's folders.
        std::vector<CString> out;
        const char* home = getenv("XDG_DATA_HOME");
        const char* h = getenv("HOME");
        if (home && home[0] == '/') out.push_back(home);
        else if (h && h[0] == '/') out.push_back(CString(h) + "/.local/share");
        const char* dirs = getenv("XDG_DATA_DIRS");
        std::stringstream ss(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
        std::string d;
        while (std::getline(ss, d, ':'))
            if (!d.empty() && d[0] == '/') out.push_back(d);
        return out;
    }

    // "weight:type:glob[:flags]"
    void Add(const std::string& line) {
        if (line.empty() || line[0] == '#') return;
        size_t a = line.find(':');
        size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) return;
        size_t c = line.find(':', b + 1);
        Glob g;
        g.weight = atoi(line.substr(0, a).c_str());
        g.type = line.substr(a + 1, b - a - 1);
        g.pattern = line.substr(b + 1, c == std::string::npos ? c : c - b - 1);
        if (c != std::string::npos) g.caseSensitive = line.find("cs", c) != std::string::npos;
        if (g.pattern.empty()) return;
        // Most globs are "*.ext" or a plain name: index those by their text, and keep only
        // the few real patterns for fnmatch.
        bool simpleSuffix = g.pattern.size() > 2 && g.pattern.compare(0, 2, "*.") == 0 &&
                            g.pattern.find_first_of("*?[", 1) == CString::npos;
        bool literal = g.pattern.find_first_of("*?[") == CString::npos;
        if (simpleSuffix || literal) {
            CString key = simpleSuffix ? g.pattern.substr(1) : g.pattern;
            if (!g.caseSensitive) key = ToLowerAscii(key);
            auto& index = simpleSuffix ? m_suffixes : m_names;
            index[key].push_back(g);
        } else {
            m_patterns.push_back(g);
        }
    }

    static bool Better(const Glob& candidate, const Glob* best) {
        if (!best) return true;
        if (candidate.weight != best->weight) return candidate.weight > best->weight;
        return candidate.pattern.size() > best->pattern.size();
    }

    static const std::vector<Glob>* Find(const Index& index, const CString& key) {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &it->second;
    }

    const Glob* Match(const CString& fileName) const {
        const Glob* best = nullptr;
        const CString lowered = ToLowerAscii(fileName);
        auto consider = [&](const Index& index, const CString& exactKey, const CString& lowKey) {
            for (const CString* key : {&exactKey, &lowKey}) {
                const std::vector<Glob>* found = Find(index, *key);
                if (!found) continue;
                for (const Glob& g : *found) {
                    // A case-sensitive glob counts only for the name as written, the others
                    // only through the lowered key (so none is counted twice).
                    if (g.caseSensitive != (key == &exactKey)) continue;
                    if (Better(g, best)) best = &g;
                }
            }
        };
        consider(m_names, fileName, lowered);
        for (size_t dot = fileName.find('.'); dot != CString::npos; dot = fileName.find('.', dot + 1))
            consider(m_suffixes, fileName.substr(dot), lowered.substr(dot));
        for (const Glob& g : m_patterns) {
            int flags = g.caseSensitive ? 0 : FNM_CASEFOLD;
            if (Better(g, best) && fnmatch(g.pattern.c_str(), fileName.c_str(), flags) == 0)
                best = &g;
        }
        return best;
    }

    static CString Unescape(const CString& s) {
        static const std::pair<const char*, char> entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        CString out;
        for (size_t i = 0; i < s.size();) {
            bool replaced = false;
            if (s[i] == '&') {
                for (const auto& [text, ch] : entities) {
                    if (s.compare(i, strlen(text), text) == 0) {
                        out += ch;
                        i += strlen(text);
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced) out += s[i++];
        }
        return out;
    }

    CString ReadComment(const CString& type) const {
        // A type such as "application/pdf" names a file below the database folder; refuse
        // anything that could step outside it.
        if (type.find("..") != CString::npos || type.empty() || type[0] == '/') return CString();
        for (const CString& folder : m_folders) {
            std::ifstream in(folder + "/" + type + ".xml");
            if (!in) continue;
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string text = ss.str();
            size_t at = text.find("<comment>");
            if (at == std::string::npos) continue;
            at += strlen("<comment>");
            size_t end = text.find("</comment>", at);
            if (end == std::string::npos) continue;
            return Unescape(text.substr(at, end - at));
        }
        return CString();
    }

    std::mutex m_mutex;
    std::vector<CString> m_folders;
    Index m_suffixes;  // "*.tar.gz" under ".tar.gz"
    Index m_names;     // "makefile" under itself
    std::vector<Glob> m_patterns;
    std::unordered_map<CString, CString> m_comments;
};

}  // namespace

CString GetShellTypeName(const CString& path) {
    size_t slash = path.rfind('/');
    CString name = slash == CString::npos ? path : path.substr(slash + 1);
    if (name.empty()) return CString();
    return MimeDatabase::Instance().TypeName(name);
}

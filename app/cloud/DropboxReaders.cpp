#include "app/cloud/DropboxReaders.h"

#include "app/cloud/Base64.h"
#include "app/cloud/CloudFiles.h"
#include "platform/XdgFolders.h"

namespace {

CString DropboxFile(const char* name) {
    return Tresora::Platform::HomeFolder() + "/.dropbox/" + name;
}

// The text in the strict form the parser takes: every letter outside strings in lower case, so
// that literals written in any case read as JSON's own (other letters there are faults either
// way, and the exponent's 'E' reads as 'e'), and a tab inside a string as its escape. Nothing
// when arrays and objects nest deeper than kDropboxJsonDepth.
std::optional<CString> Strict(const CString& text) {
    CString out;
    out.reserve(text.size());
    bool inString = false;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\' && i + 1 < text.size()) {
                out += c;
                c = text[++i];
            } else if (c == '"') {
                inString = false;
            } else if (c == '\t') {
                out += "\\t";
                continue;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kDropboxJsonDepth) return std::nullopt;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
        out += c;
    }
    return out;
}

}  // namespace

std::optional<nlohmann::json> ParseDropboxJson(const CString& text) {
    std::optional<CString> strict = Strict(text);
    if (!strict) return std::nullopt;
    nlohmann::json doc = nlohmann::json::parse(*strict, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

bool ReadDropboxInfoPath(const CString& account, CString& folder) {
    CString text;
    if (!Tresora::Cloud::ReadSmallFile(DropboxFile("info.json"), kDropboxFileLimit, text))
        return false;
    std::optional<nlohmann::json> doc = ParseDropboxJson(text);
    if (!doc || !doc->is_object()) return false;
    auto acc = doc->find(account);
    if (acc == doc->end() || !acc->is_object()) return false;
    auto path = acc->find("path");
    if (path == acc->end() || !path->is_string() || path->get_ref<const std::string&>().empty())
        return false;
    folder = path->get<std::string>();
    return true;
}

bool ReadDropboxHostDb(CString& folder) {
    CString text;
    if (!Tresora::Cloud::ReadSmallFile(DropboxFile("host.db"), kDropboxFileLimit, text))
        return false;
    CString last;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t stop = nl == CString::npos ? text.size() : nl;
        CString line = text.substr(start, stop - start);
        if (line.size() > kDropboxLineLimit) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) last = std::move(line);
        start = stop + 1;
    }
    if (last.empty()) return false;
    CString decoded;
    if (!Base64Decode(last, decoded)) return false;
    folder = decoded;
    return true;
}

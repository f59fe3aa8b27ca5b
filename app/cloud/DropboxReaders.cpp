#include "app/cloud/DropboxReaders.h"

#include "app/cloud/Base64.h"
#include "app/cloud/CloudFiles.h"
#include "app/cloud/JsonReader.h"
#include "platform/XdgFolders.h"

namespace {
CString DropboxFile(const char* name) {
    return Tresora::Platform::HomeFolder() + "/.dropbox/" + name;
}
}  // namespace

bool ReadDropboxInfoPath(const CString& account, CString& folder) {
    CString text;
    if (!Tresora::Cloud::ReadSmallFile(DropboxFile("info.json"), kDropboxFileLimit, text))
        return false;
    std::unique_ptr<JsonItem> doc = JsonReader::Parse(text);
    if (!doc || doc->GetKind() != JsonItem::Object) return false;
    const JsonItem* acc = doc->FindMember(account);
    if (!acc || acc->GetKind() != JsonItem::Object) return false;
    const JsonItem* path = acc->FindMember("path");
    if (!path || path->GetKind() != JsonItem::Text || path->GetText().empty()) return false;
    folder = path->GetText();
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

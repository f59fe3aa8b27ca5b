#include "app/operations/DocumentedFiles.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <tinyxml.h>

#include "app/operations/EditWorkFolder.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/ProcessHolders.h"
#include "platform/Random.h"
#include "platform/RuntimeFolder.h"

namespace Tresora::Operations {
namespace {

CString ErrnoText(int err, const CString& path) {
    return CFileException(CFileException::CauseFromErrno(err), err, path).what();
}

void SetError(CString* error, const CString& text) {
    if (error) *error = text;
}

// An exclusive flock on "documented.xml.lock", held for one read-modify-write. Each holder
// opens the file itself, so threads of one process exclude each other as processes do.
class RecordsLock {
public:
    explicit RecordsLock(const CString& recordsPath) {
        CString lockPath = recordsPath + ".lock";
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = ErrnoText(errno, lockPath);
            return;
        }
        int rc;
        do rc = ::flock(m_fd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            m_error = ErrnoText(errno, lockPath);
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RecordsLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RecordsLock(const RecordsLock&) = delete;
    RecordsLock& operator=(const RecordsLock&) = delete;
    bool Held() const { return m_fd >= 0; }
    const CString& Error() const { return m_error; }

private:
    int m_fd = -1;
    CString m_error;
};

enum class ReadResult { Parsed, Missing, Unparsable, Failed };

ReadResult ReadDocument(const CString& path, TiXmlDocument& doc, CString& error) {
    CString text;
    CFile file;
    CFileException fe(CFileException::none, 0, path);
    if (!file.Open(path, CFile::modeRead | CFile::noFollow, &fe)) {
        if (fe.m_lOsError == ENOENT) return ReadResult::Missing;
        error = fe.what();
        return ReadResult::Failed;
    }
    try {
        char buf[8192];
        for (size_t n; (n = file.Read(buf, sizeof buf)) > 0;) text.append(buf, n);
    } catch (const CFileException& e) {
        error = e.what();
        return ReadResult::Failed;
    }
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error() || !doc.RootElement() || doc.RootElement()->ValueStr() != "Files")
        return ReadResult::Unparsable;
    return ReadResult::Parsed;
}

void StartEmpty(TiXmlDocument& doc) {
    doc.Clear();
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    doc.LinkEndChild(new TiXmlElement("Files"));
}

bool WriteDocument(const CString& path, const TiXmlDocument& doc, CString& error) {
    TiXmlPrinter printer;
    doc.Accept(&printer);
    try {
        Tresora::Platform::WriteFileAtomically(path, printer.CStr(), printer.Size(), 0600);
        return true;
    } catch (const CFileException& e) {
        error = e.what();
        return false;
    }
}

// Reads the file under its lock, lets change edit it, and writes it back when change says it
// changed something. A file that does not parse is moved aside first, never emptied.
bool Modify(const CString& path, const std::function<bool(TiXmlElement& files)>& change,
            CString* error) {
    RecordsLock lock(path);
    if (!lock.Held()) {
        SetError(error, lock.Error());
        return false;
    }
    TiXmlDocument doc;
    CString why;
    switch (ReadDocument(path, doc, why)) {
    case ReadResult::Parsed:
        break;
    case ReadResult::Failed:
        SetError(error, why);
        return false;
    case ReadResult::Unparsable: {
        CString aside = DocumentedFiles::AsideName(path);
        if (::rename(path.c_str(), aside.c_str()) != 0) {
            SetError(error, ErrnoText(errno, path));
            return false;
        }
        StartEmpty(doc);
        break;
    }
    case ReadResult::Missing:
        StartEmpty(doc);
        break;
    }
    if (!change(*doc.RootElement())) return true;
    if (!WriteDocument(path, doc, why)) {
        SetError(error, why);
        return false;
    }
    return true;
}

CString ChildPath(const TiXmlElement& process, const char* child, const char* attribute) {
    const TiXmlElement* e = process.FirstChildElement(child);
    const char* value = e ? e->Attribute(attribute) : nullptr;
    return value ? CString(value) : CString();
}

DocumentedFile RecordOf(const TiXmlElement& process) {
    DocumentedFile r;
    r.parent = ChildPath(process, "parent", "path");
    r.child = ChildPath(process, "child", "path");
    r.directory = ChildPath(process, "directory", "path");
    r.date = ChildPath(process, "datetime", "date");
    const char* original = process.Attribute("original");
    r.original = original ? original : "";
    return r;
}

void AddChild(TiXmlElement& parent, const char* name, const char* attribute, const CString& value) {
    auto* e = new TiXmlElement(name);
    e->SetAttribute(attribute, value.c_str());
    parent.LinkEndChild(e);
}

// Removes every "process" element whose folder is one of directories; true when any went.
bool RemoveByDirectory(TiXmlElement& files, const std::vector<CString>& directories) {
    bool removed = false;
    for (TiXmlElement* p = files.FirstChildElement("process"); p;) {
        TiXmlElement* next = p->NextSiblingElement("process");
        CString dir = ChildPath(*p, "directory", "path");
        for (const CString& d : directories)
            if (!d.empty() && d == dir) {
                files.RemoveChild(p);
                removed = true;
                break;
            }
        p = next;
    }
    return removed;
}

}  // namespace

DocumentedFiles::DocumentedFiles(CString folder) : m_folder(std::move(folder)) {
    if (m_folder.empty()) {
        try {
            m_folder = Tresora::Platform::PrivateRuntimeFolder();
        } catch (const CFileException&) {
            // Left empty: every read and write then fails with the cause of its own open.
        }
    }
    m_path = m_folder + "/" + kFileName;
    m_liveProbe = [](const DocumentedFile& r) {
        return EditWorkFolder::IsLocked(r.directory) ||
               Tresora::Platform::FolderInUseByOthers(r.directory);
    };
}

bool DocumentedFiles::Load() const {
    TiXmlDocument doc;
    CString ignored;
    return ReadDocument(m_path, doc, ignored) == ReadResult::Parsed;
}

bool DocumentedFiles::AddRecord(const CString& parent, const CString& child,
                                const CString& directory, const CString& original,
                                CString* error) {
    CString date = DateText(::time(nullptr));
    bool ok = Modify(m_path, [&](TiXmlElement& files) {
        auto* process = new TiXmlElement("process");
        AddChild(*process, "parent", "path", parent);
        AddChild(*process, "child", "path", child);
        AddChild(*process, "directory", "path", directory);
        AddChild(*process, "datetime", "date", date);
        if (!original.empty()) process->SetAttribute("original", original.c_str());
        files.LinkEndChild(process);
        return true;
    }, error);
    if (ok) m_currentDirectory = directory;
    return ok;
}

bool DocumentedFiles::UpdateCurrentPath(const CString& path, CString* error) {
    if (m_currentDirectory.empty()) return true;
    return Modify(m_path, [&](TiXmlElement& files) {
        bool changed = false;
        for (TiXmlElement* p = files.FirstChildElement("process"); p;
             p = p->NextSiblingElement("process")) {
            if (ChildPath(*p, "directory", "path") != m_currentDirectory) continue;
            for (const char* name : {"parent", "child"})
                if (TiXmlElement* e = p->FirstChildElement(name)) {
                    e->SetAttribute("path", path.c_str());
                    changed = true;
                }
        }
        return changed;
    }, error);
}

bool DocumentedFiles::RemoveRecord(CString* error) {
    if (m_currentDirectory.empty()) return true;
    bool ok = RemoveRecords({m_currentDirectory}, error);
    if (ok) m_currentDirectory.clear();
    return ok;
}

bool DocumentedFiles::RemoveRecords(const std::vector<CString>& directories, CString* error) {
    return Modify(m_path, [&](TiXmlElement& files) {
        return RemoveByDirectory(files, directories);
    }, error);
}

std::vector<DocumentedFile> DocumentedFiles::ReadRecords() {
    m_records.clear();
    if (!Load()) return m_records;
    Modify(m_path, [&](TiXmlElement& files) {
        std::vector<CString> gone;
        for (TiXmlElement* p = files.FirstChildElement("process"); p;
             p = p->NextSiblingElement("process")) {
            DocumentedFile r = RecordOf(*p);
            // Only folders of this runtime folder that look like work folders are ever acted on.
            if (!EditWorkFolder::IsWorkFolderName(r.directory) ||
                r.directory.compare(0, m_folder.size() + 1, m_folder + "/") != 0 ||
                r.directory.find('/', m_folder.size() + 1) != CString::npos)
                continue;
            struct stat st {};
            if (::lstat(r.directory.c_str(), &st) != 0) {
                if (errno == ENOENT) gone.push_back(r.directory);
                continue;
            }
            if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
            if (m_liveProbe && m_liveProbe(r)) continue;
            m_records.push_back(std::move(r));
        }
        return RemoveByDirectory(files, gone);
    }, nullptr);
    return m_records;
}

CString DocumentedFiles::AsideName(const CString& path) {
    return path + "." + Tresora::Platform::RandomHex(8) + ".unreadable";
}

CString DocumentedFiles::DateText(time_t when) {
    struct tm local {};
    ::localtime_r(&when, &local);
    char buf[128] = {};
    locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    if (c) {
        ::strftime_l(buf, sizeof buf, "%A, %B %d, %Y", &local, c);
        ::freelocale(c);
    }
    return buf;
}

}  // namespace Tresora::Operations

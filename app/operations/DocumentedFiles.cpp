#include "app/operations/DocumentedFiles.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <glib.h>
#include <tinyxml2.h>

#include "app/operations/EditWorkFolder.h"
#include "core/settings/CipherSettings.h"
#include "core/util/XmlOutput.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/GLibHandles.h"
#include "platform/ProcessHolders.h"
#include "platform/Random.h"
#include "platform/RuntimeFolder.h"
#include "platform/WipedBytes.h"

namespace Tresora::Operations {
namespace {

CString ErrnoText(int err, const CString& path) {
    return CFileException(CFileException::CauseFromErrno(err), err, path).what();
}

void SetError(CString* error, const CString& text) {
    if (error) *error = text;
}

enum class ReadResult { Parsed, Missing, Unparsable, Failed };

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;
using Tresora::Utils::XmlOutput;

// The whole file at path into text.
ReadResult ReadText(const CString& path, CString& text, CString& error) {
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
    return ReadResult::Parsed;
}

// Parses text; a file nested too deep, cut short or not a records file is unparsable, with
// the reason in error.
ReadResult ParseDocument(const CString& text, XMLDocument& doc, CString& error) {
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        error = doc.ErrorStr() ? doc.ErrorStr() : "not XML";
        return ReadResult::Unparsable;
    }
    if (!doc.RootElement() || CString(doc.RootElement()->Name()) != "Files") {
        error = "the root element is not \"Files\"";
        return ReadResult::Unparsable;
    }
    return ReadResult::Parsed;
}

ReadResult ReadDocument(const CString& path, XMLDocument& doc, CString& text, CString& error) {
    ReadResult read = ReadText(path, text, error);
    return read == ReadResult::Parsed ? ParseDocument(text, doc, error) : read;
}

void StartEmpty(XMLDocument& doc) {
    doc.Clear();
    doc.InsertEndChild(doc.NewElement("Files"));
}

// Every "process" element that parses on its own from the text of a file that does not:
// what a torn or hostile file still says about sessions that may have left plaintext behind.
// Each is vetted like any other record before anything acts on it.
int Salvage(const CString& text, XMLDocument& into) {
    static const CString open = "<process", close = "</process>";
    int salvaged = 0;
    for (size_t at = text.find(open); at != CString::npos; at = text.find(open, at + 1)) {
        size_t end = text.find(close, at);
        if (end == CString::npos) break;
        // A fragment holding the start of another record is torn; the later start gets its turn.
        size_t next = text.find(open, at + 1);
        if (next != CString::npos && next < end) continue;
        XMLDocument piece;
        if (piece.Parse(text.data() + at, end + close.size() - at) != tinyxml2::XML_SUCCESS) continue;
        XMLElement* process = piece.RootElement();
        if (!process || CString(process->Name()) != "process") continue;
        into.RootElement()->InsertEndChild(process->DeepClone(&into));
        ++salvaged;
    }
    return salvaged;
}

// The printed form of the records file, the layout every earlier version wrote and read:
// the declaration, four spaces a level, LF line ends, elements without children closed in
// place with " />", an element whose one child is text on one line. Attribute values escape
// & < > " ' and the bytes below 32 as character references; a value holding '"' is quoted
// with ' (XmlOutput's escaping).
void PrintElement(CString& out, const XMLElement& e, int depth) {
    CString indent(size_t(depth) * 4, ' ');
    out += indent + "<" + e.Name();
    for (const tinyxml2::XMLAttribute* a = e.FirstAttribute(); a; a = a->Next())
        XmlOutput::AppendAttribute(out, a->Name(), a->Value());
    const XMLNode* first = e.FirstChild();
    if (!first) {
        out += " />\n";
        return;
    }
    if (first == e.LastChild() && first->ToText() && !first->ToText()->CData()) {
        out += ">";
        XmlOutput::AppendEscaped(out, first->Value());
        out += CString("</") + e.Name() + ">\n";
        return;
    }
    out += ">\n";
    for (const XMLNode* n = first; n; n = n->NextSibling()) {
        if (const XMLElement* child = n->ToElement()) {
            PrintElement(out, *child, depth + 1);
        } else if (const tinyxml2::XMLText* text = n->ToText()) {
            out += CString(size_t(depth + 1) * 4, ' ');
            XmlOutput::AppendEscaped(out, text->Value());
            out += "\n";
        }
    }
    out += indent + "</" + e.Name() + ">\n";
}

CString PrintDocument(const XMLDocument& doc) {
    CString out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
    if (const XMLElement* root = doc.RootElement()) PrintElement(out, *root, 0);
    return out;
}

bool WriteDocument(const CString& path, const XMLDocument& doc, CString& error) {
    CString text = PrintDocument(doc);
    try {
        Tresora::Platform::WriteFileAtomically(path, text.data(), text.size(), 0600);
        return true;
    } catch (const CFileException& e) {
        error = e.what();
        return false;
    }
}

// Reads the file under its lock, lets change edit it, and writes it back when change says it
// changed something. A file that does not parse is moved aside first, never emptied, and the
// records that still parse in it are carried over.
bool Modify(const CString& path, const std::function<bool(XMLElement& files)>& change,
            CString* error) {
    // An exclusive flock on "documented.xml.lock", held for one read-modify-write. Each holder
    // opens the file itself, so threads of one process exclude each other as processes do.
    const CString lockPath = path + ".lock";
    const Platform::UniqueFd lock = Platform::HoldLockFile(lockPath);
    if (!lock) {
        SetError(error, ErrnoText(errno, lockPath));
        return false;
    }
    XMLDocument doc;
    Platform::WipedText text;
    CString why;
    bool salvaged = false;
    switch (ReadDocument(path, doc, text, why)) {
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
        int kept = Salvage(text, doc);
        salvaged = kept > 0;
        std::fprintf(stderr, "%s cannot be read (%s); it was moved to %s, %d record(s) kept.\n",
                     path.c_str(), why.c_str(), aside.c_str(), kept);
        break;
    }
    case ReadResult::Missing:
        StartEmpty(doc);
        break;
    }
    text.Wipe();
    if (!change(*doc.RootElement()) && !salvaged) return true;
    if (!WriteDocument(path, doc, why)) {
        SetError(error, why);
        return false;
    }
    return true;
}

// Paths are byte strings. One that is not UTF-8 is written as its UTF-8 reading (bad bytes
// replaced), which earlier versions read, and exactly, as hexadecimal bytes in "<name>-bytes",
// which this reader prefers.
CString AttributeOf(const XMLElement* e, const char* attribute) {
    if (!e) return {};
    CString exact = CString(attribute) + "-bytes";
    if (const char* hex = e->Attribute(exact.c_str())) {
        size_t n = std::strlen(hex);
        std::vector<unsigned char> bytes(n / 2);
        if (n % 2 == 0 && Tresora::Security::HexToBytes(hex, bytes.data(), n))
            return CString(bytes.begin(), bytes.end());
    }
    const char* value = e->Attribute(attribute);
    return value ? CString(value) : CString();
}

void SetAttributeOf(XMLElement& e, const char* attribute, const CString& value) {
    CString exact = CString(attribute) + "-bytes";
    if (g_utf8_validate(value.data(), gssize(value.size()), nullptr)) {
        e.SetAttribute(attribute, value.c_str());
        e.DeleteAttribute(exact.c_str());
        return;
    }
    const Platform::GCharPtr readable(g_utf8_make_valid(value.data(), gssize(value.size())));
    e.SetAttribute(attribute, readable.get());
    e.SetAttribute(exact.c_str(),
                   Tresora::Security::BytesToHex(
                       reinterpret_cast<const unsigned char*>(value.data()), value.size())
                       .c_str());
}

CString ChildPath(const XMLElement& process, const char* child, const char* attribute) {
    return AttributeOf(process.FirstChildElement(child), attribute);
}

DocumentedFile RecordOf(const XMLElement& process) {
    DocumentedFile r;
    r.parent = ChildPath(process, "parent", "path");
    r.child = ChildPath(process, "child", "path");
    r.directory = ChildPath(process, "directory", "path");
    r.date = ChildPath(process, "datetime", "date");
    r.original = AttributeOf(&process, "original");
    return r;
}

void AddChild(XMLElement& parent, const char* name, const char* attribute, const CString& value) {
    XMLElement* e = parent.InsertNewChildElement(name);
    SetAttributeOf(*e, attribute, value);
}

// Removes every "process" element whose folder is one of directories; true when any went.
bool RemoveByDirectory(XMLElement& files, const std::vector<CString>& directories) {
    bool removed = false;
    for (XMLElement* p = files.FirstChildElement("process"); p;) {
        XMLElement* next = p->NextSiblingElement("process");
        CString dir = ChildPath(*p, "directory", "path");
        for (const CString& d : directories)
            if (!d.empty() && d == dir) {
                files.DeleteChild(p);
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
    tinyxml2::XMLDocument doc;
    Platform::WipedText text;
    CString ignored;
    return ReadDocument(m_path, doc, text, ignored) == ReadResult::Parsed;
}

bool DocumentedFiles::AddRecord(const CString& parent, const CString& child,
                                const CString& directory, const CString& original,
                                CString* error) {
    CString date = DateText(::time(nullptr));
    bool ok = Modify(m_path, [&](tinyxml2::XMLElement& files) {
        tinyxml2::XMLElement* process = files.InsertNewChildElement("process");
        if (!original.empty()) SetAttributeOf(*process, "original", original);
        AddChild(*process, "parent", "path", parent);
        AddChild(*process, "child", "path", child);
        AddChild(*process, "directory", "path", directory);
        AddChild(*process, "datetime", "date", date);
        return true;
    }, error);
    if (ok) m_currentDirectory = directory;
    return ok;
}

bool DocumentedFiles::UpdateCurrentPath(const CString& path, CString* error) {
    if (m_currentDirectory.empty()) return true;
    return Modify(m_path, [&](tinyxml2::XMLElement& files) {
        bool changed = false;
        for (tinyxml2::XMLElement* p = files.FirstChildElement("process"); p;
             p = p->NextSiblingElement("process")) {
            if (ChildPath(*p, "directory", "path") != m_currentDirectory) continue;
            for (const char* name : {"parent", "child"})
                if (tinyxml2::XMLElement* e = p->FirstChildElement(name)) {
                    SetAttributeOf(*e, "path", path);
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
    return Modify(m_path, [&](tinyxml2::XMLElement& files) {
        return RemoveByDirectory(files, directories);
    }, error);
}

std::vector<DocumentedFile> DocumentedFiles::ReadRecords() {
    m_records.clear();
    struct stat present {};
    if (::lstat(m_path.c_str(), &present) != 0) return m_records;
    // A file that does not parse is moved aside here, and its readable records carried over.
    Modify(m_path, [&](tinyxml2::XMLElement& files) {
        std::vector<CString> gone;
        for (tinyxml2::XMLElement* p = files.FirstChildElement("process"); p;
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

#include "app/notes/NotesDocument.h"

#include <tinyxml.h>

#include <climits>
#include <cstdlib>

namespace Tresora {

namespace {

const char kRoot[] = "tresora";
const char kNotes[] = "notes";
const char kNote[] = "note";

CString WithCrLf(const CString& text) {
    CString out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

CString WithLf(const CString& text) {
    CString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += '\n';
        } else {
            out += text[i];
        }
    }
    return out;
}

// The C library's decimal conversion, kept within 32 bits.
int32_t ToInt(const char* text) {
    if (!text) return 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

// How deep elements nest, found without building the tree; stops counting past limit.
int ElementDepth(const CString& doc, int limit) {
    int depth = 0, deepest = 0;
    size_t i = 0;
    auto skipPast = [&](const char* end) {
        size_t p = doc.find(end, i);
        i = p == CString::npos ? doc.size() : p + std::char_traits<char>::length(end);
    };
    while (i < doc.size()) {
        size_t lt = doc.find('<', i);
        if (lt == CString::npos) break;
        i = lt;
        if (doc.compare(i, 4, "<!--") == 0) skipPast("-->");
        else if (doc.compare(i, 9, "<![CDATA[") == 0) skipPast("]]>");
        else if (doc.compare(i, 2, "<?") == 0) skipPast("?>");
        else if (doc.compare(i, 2, "<!") == 0 || doc.compare(i, 2, "</") == 0) {
            if (doc.compare(i, 2, "</") == 0 && depth > 0) --depth;
            skipPast(">");
        } else {
            // A start tag: to its '>', past quoted attribute values.
            char quote = 0;
            size_t j = i + 1;
            for (; j < doc.size(); ++j) {
                char c = doc[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            const bool empty = j < doc.size() && j > i + 1 && doc[j - 1] == '/';
            if (!empty && ++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
            i = j + 1;
        }
    }
    return deepest;
}

// The library frees its nodes without wiping them: the texts are overwritten first.
void WipeTexts(TiXmlElement* parent) {
    for (TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
        for (TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
            a->SetValue(std::string(a->ValueStr().size(), '\0'));
        WipeTexts(e);
    }
}

void ReadNotes(const TiXmlElement& parent, bool legacy, std::vector<SecureNotePtr>& notes) {
    auto text = [legacy](const TiXmlElement& e, const char* name) {
        const char* v = e.Attribute(name);
        if (!v) return CString();
        return legacy ? Platform::Windows1252ToUtf8(v) : CString(v);
    };
    for (const TiXmlElement* e = parent.FirstChildElement(kNote); e;
         e = e->NextSiblingElement(kNote)) {
        notes.push_back(std::make_shared<SecureNote>(ToInt(e->Attribute("id")), text(*e, "title"),
                                                     ToInt(e->Attribute("category")),
                                                     WithLf(text(*e, "details")),
                                                     text(*e, "detailsRTF")));
        ReadNotes(*e, legacy, notes);
    }
}

}  // namespace

CString WriteNotesDocument(const std::vector<SecureNotePtr>& notes) {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    auto* root = new TiXmlElement(kRoot);
    doc.LinkEndChild(root);
    auto* list = new TiXmlElement(kNotes);
    root->LinkEndChild(list);
    for (const SecureNotePtr& n : notes) {
        auto* e = new TiXmlElement(kNote);
        e->SetAttribute("id", n->id);
        e->SetAttribute("title", n->title);
        e->SetAttribute("category", n->category);
        CString details = WithCrLf(n->details);
        e->SetAttribute("details", details);
        Platform::SecureWipe(details);
        e->SetAttribute("detailsRTF", n->detailsRTF);
        list->LinkEndChild(e);
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\r\n");
    doc.Accept(&printer);
    CString out = printer.Str();
    WipeTexts(list);
    return out;
}

bool ReadNotesDocument(const CString& document, std::vector<SecureNotePtr>& notes) {
    if (ElementDepth(document, kMaxNotesNesting) > kMaxNotesNesting) return false;
    const bool legacy = !Platform::IsValidUtf8(document);
    TiXmlDocument doc;
    doc.Parse(document.c_str(), nullptr, legacy ? TIXML_ENCODING_LEGACY : TIXML_ENCODING_UTF8);
    if (doc.Error()) return false;
    std::vector<SecureNotePtr> read;
    if (TiXmlElement* root = doc.FirstChildElement(kRoot)) {
        if (const TiXmlElement* list = root->FirstChildElement(kNotes))
            ReadNotes(*list, legacy, read);
        WipeTexts(root);
    }
    notes.insert(notes.end(), read.begin(), read.end());
    return true;
}

}  // namespace Tresora

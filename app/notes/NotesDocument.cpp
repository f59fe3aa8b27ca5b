#include "app/notes/NotesDocument.h"

#include <tinyxml2.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/util/XmlOutput.h"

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

// The parser frees its copy of the document without wiping it, so every attribute value is
// overwritten where it stands once the notes are read. Decoding entities shortens a value in
// place: what is left of its raw text after the decoded one, up to the next quote, goes too
// (a value this program wrote holds no raw quote).
void WipeTexts(tinyxml2::XMLElement* parent) {
    for (tinyxml2::XMLElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
        for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
            char* v = const_cast<char*>(a->Value());
            size_t end = std::strlen(v) + 1;
            while (v[end] != '\0' && v[end] != '"' && v[end] != '\'') ++end;
            explicit_bzero(v, end);
        }
        WipeTexts(e);
    }
}

void ReadNotes(const tinyxml2::XMLElement& parent, std::vector<SecureNotePtr>& notes) {
    auto text = [](const tinyxml2::XMLElement& e, const char* name) {
        const char* v = e.Attribute(name);
        return v ? CString(v) : CString();
    };
    for (const tinyxml2::XMLElement* e = parent.FirstChildElement(kNote); e;
         e = e->NextSiblingElement(kNote)) {
        notes.push_back(std::make_shared<SecureNote>(ToInt(e->Attribute("id")), text(*e, "title"),
                                                     ToInt(e->Attribute("category")),
                                                     WithLf(text(*e, "details")),
                                                     text(*e, "detailsRTF")));
        ReadNotes(*e, notes);
    }
}

}  // namespace

CString WriteNotesDocument(const std::vector<SecureNotePtr>& notes) {
    using Tresora::Utils::XmlOutput;
    XmlOutput xml;
    // Built in one buffer that never grows: no copy of a note is left in freed memory.
    size_t room = 200;
    for (const SecureNotePtr& n : notes)
        room += 200 + XmlOutput::EscapedSize(n->title.size() + 2 * n->details.size() +
                                             n->detailsRTF.size());
    xml.Reserve(room);
    xml.Start(kRoot, 0);
    xml.OpenForChildren();
    xml.Start(kNotes, 1);
    if (notes.empty()) {
        xml.CloseEmpty();
    } else {
        xml.OpenForChildren();
        for (const SecureNotePtr& n : notes) {
            xml.Start(kNote, 2);
            xml.Attribute("id", std::to_string(n->id));
            xml.Attribute("title", n->title);
            xml.Attribute("category", std::to_string(n->category));
            xml.Attribute("details", Platform::WipedText(WithCrLf(n->details)));
            xml.Attribute("detailsRTF", n->detailsRTF);
            xml.CloseEmpty();
        }
        xml.End(kNotes, 1);
    }
    xml.End(kRoot, 0);
    return std::move(xml.Text());
}

bool ReadNotesDocument(const CString& document, std::vector<SecureNotePtr>& notes) {
    // A document that is not UTF-8 was made on Windows: its texts are Windows-1252.
    Platform::WipedText converted;
    const bool legacy = !Platform::IsValidUtf8(document);
    if (legacy) converted = Platform::WipedText(Platform::Windows1252ToUtf8(document));
    const CString& text = legacy ? converted : document;
    tinyxml2::XMLDocument doc;
    // The parser refuses a document nested deeper than kMaxNotesNesting.
    const bool parsed = doc.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS;
    converted.Wipe();
    if (!parsed) return false;
    std::vector<SecureNotePtr> read;
    if (tinyxml2::XMLElement* root = doc.FirstChildElement(kRoot)) {
        if (const tinyxml2::XMLElement* list = root->FirstChildElement(kNotes))
            ReadNotes(*list, read);
        WipeTexts(root);
    }
    notes.insert(notes.end(), read.begin(), read.end());
    return true;
}

}  // namespace Tresora

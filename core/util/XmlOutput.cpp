/*
 * Appends XML piece by piece to one string. For each element the order is Start, its Attribute
 * calls, then CloseEmpty, or OpenForChildren with a later End at the same level; nothing here
 * checks that order.
 */
#include "core/util/XmlOutput.h"

#include <cstdio>

namespace Tresora::Utils {

XmlOutput::XmlOutput()
    : m_text("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n") {}

void XmlOutput::Start(const char* name, size_t level) {
    m_text.append(4 * level, ' ');
    m_text += '<';
    m_text += name;
}

void XmlOutput::Attribute(const char* name, const CString& value) {
    AppendAttribute(m_text, name, value);
}

void XmlOutput::AppendAttribute(CString& out, const char* name, std::string_view value) {
    const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
    out += ' ';
    out += name;
    out += '=';
    out += quote;
    AppendEscaped(out, value);
    out += quote;
}

void XmlOutput::AppendEscaped(CString& out, std::string_view value) {
    // Unsigned, so that UTF-8 bytes from 128 up do not compare as negative and fall under the
    // control characters.
    for (unsigned char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // A tab becomes "&#x09;", six bytes like "&quot;", which is the factor in EscapedSize.
            if (c < 32) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "&#x%02X;", unsigned(c));
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
}

void XmlOutput::End(const char* name, size_t level) {
    m_text.append(4 * level, ' ');
    m_text += "</";
    m_text += name;
    m_text += ">\r\n";
}

}  // namespace Tresora::Utils

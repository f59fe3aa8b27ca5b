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
    const char quote = value.find('"') == CString::npos ? '"' : '\'';
    m_text += ' ';
    m_text += name;
    m_text += '=';
    m_text += quote;
    for (unsigned char c : value) {
        switch (c) {
        case '&': m_text += "&amp;"; break;
        case '<': m_text += "&lt;"; break;
        case '>': m_text += "&gt;"; break;
        case '"': m_text += "&quot;"; break;
        case '\'': m_text += "&apos;"; break;
        default:
            if (c < 32) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "&#x%02X;", unsigned(c));
                m_text += buf;
            } else {
                m_text += char(c);
            }
        }
    }
    m_text += quote;
}

void XmlOutput::End(const char* name, size_t level) {
    m_text.append(4 * level, ' ');
    m_text += "</";
    m_text += name;
    m_text += ">\r\n";
}

}  // namespace Tresora::Utils

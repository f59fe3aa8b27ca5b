#pragma once
// Builds an XML document in the layout the suite's stored files have always had: the
// declaration `<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>`, four spaces of indent
// a level, CR LF line ends, an element without children closed in place (`<a x="1" />`).
// Attribute values carry & < > " ' as entities and control characters as "&#xNN;"; every
// other byte stands as it is. A value holding a double quote is written in single quotes.
#include <cstddef>
#include <string_view>

#include "platform/CString.h"

namespace Tresora::Utils {

class XmlOutput {
public:
    XmlOutput();

    // Room for n more bytes, so that a document holding secrets is built without leaving
    // copies behind in freed memory.
    void Reserve(size_t n) { m_text.reserve(m_text.size() + n); }
    // The start tag of an element at the level (0 for the root); attributes follow.
    void Start(const char* name, size_t level);
    void Attribute(const char* name, const CString& value);
    // Ends the start tag: children follow, or the element is complete.
    void OpenForChildren() { m_text += ">\r\n"; }
    void CloseEmpty() { m_text += " />\r\n"; }
    // The end tag of an element opened for children.
    void End(const char* name, size_t level);

    // What was built; the caller may wipe it.
    CString& Text() { return m_text; }

    // The largest number of bytes a value of n bytes can take once escaped.
    static constexpr size_t EscapedSize(size_t n) { return 6 * n; }
    // The pieces, for a writer with a layout of its own (other line ends, text content).
    static void AppendEscaped(CString& out, std::string_view value);
    static void AppendAttribute(CString& out, const char* name, std::string_view value);

private:
    CString m_text;
};

}  // namespace Tresora::Utils

#pragma once
// A small JSON reader for the settings files of sync clients. Bytes outside escapes pass
// through unchanged; a \u escape (a surrogate pair as one character) becomes UTF-8. Literals
// are accepted in any letter case.
#include <memory>

#include "app/cloud/JsonItem.h"

class JsonReader {
public:
    // Arrays and objects may nest this deep; one more level fails the parse.
    static constexpr int kMaxDepth = 256;

    // The document's value, or null when the text is not one well-formed value.
    static std::unique_ptr<JsonItem> Parse(const CString& text);

private:
    explicit JsonReader(const CString& text) : p(text.data()), end(text.data() + text.size()) {}

    void SkipWhite();
    bool AtEnd() const { return p == end; }
    bool MatchNoCase(const char* word, size_t n) const;
    std::unique_ptr<JsonItem> ParseValue(int depth);
    std::unique_ptr<JsonItem> ParseNumber();
    std::unique_ptr<JsonItem> ParseObject(int depth);
    std::unique_ptr<JsonItem> ParseArray(int depth);
    bool ParseString(CString& out);
    bool ReadHex4(unsigned& value);

    const char* p;
    const char* end;
};

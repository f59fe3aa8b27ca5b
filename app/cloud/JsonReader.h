#pragma once
// The JSON reader for the settings files of sync clients, over nlohmann-json: the document is
// read as one well-formed UTF-8 value into `JsonItem`s. A \u escape (a surrogate pair as one
// character) becomes UTF-8. Literals are accepted in any letter case and a string may hold a
// tab, as the clients' older files may. Text that is not UTF-8, and a number beyond the range
// of a double, fail the parse: no client writes either.
#include <memory>

#include "app/cloud/JsonItem.h"

class JsonReader {
public:
    // Arrays and objects may nest this deep; one more level fails the parse.
    static constexpr int kMaxDepth = 256;

    // The document's value, or null when the text is not one well-formed value.
    static std::unique_ptr<JsonItem> Parse(const CString& text);

private:
    class Builder;
};

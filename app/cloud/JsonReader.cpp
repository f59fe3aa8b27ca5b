#include "app/cloud/JsonReader.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

// The text in the strict form the parser takes, for the two liberties the clients' files may
// take: every letter outside strings in lower case, so that literals written in any case (True,
// NULL) read as JSON's own (other letters there are faults either way, and the exponent's 'E'
// reads as 'e'), and a tab inside a string as its escape.
CString Strict(const CString& text) {
    CString out;
    out.reserve(text.size());
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\' && i + 1 < text.size()) {
                out += c;
                c = text[++i];
            } else if (c == '"') {
                inString = false;
            } else if (c == '\t') {
                out += "\\t";
                continue;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
        out += c;
    }
    return out;
}

}  // namespace

// Builds the items from the parser's events; refuses a level past kMaxDepth, which also ends
// the parse of a hostile document at once.
class JsonReader::Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    std::unique_ptr<JsonItem> root;

    bool null() override { return Add(std::make_unique<JsonItem>(JsonItem::Null)); }
    bool boolean(bool value) override {
        auto item = std::make_unique<JsonItem>(JsonItem::Boolean);
        item->boolean = value ? 1 : 0;
        return Add(std::move(item));
    }
    bool number_integer(number_integer_t value) override { return Number(double(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Number(double(value)); }
    bool number_float(number_float_t value, const string_t&) override { return Number(value); }
    bool string(string_t& value) override {
        auto item = std::make_unique<JsonItem>(JsonItem::Text);
        item->text = std::move(value);
        return Add(std::move(item));
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open(JsonItem::Object); }
    bool key(string_t& name) override {
        m_keys.back() = std::move(name);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(JsonItem::Array); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool Number(double value) {
        auto item = std::make_unique<JsonItem>(JsonItem::Number);
        item->number = value;
        return Add(std::move(item));
    }
    // Places a finished value: the root, an array's next element, or an object's member (a
    // repeated name keeps the last value).
    JsonItem* Add(std::unique_ptr<JsonItem> item) {
        JsonItem* placed = item.get();
        if (m_open.empty()) {
            root = std::move(item);
        } else if (m_open.back()->kind == JsonItem::Array) {
            m_open.back()->array.push_back(std::move(item));
        } else {
            m_open.back()->members[m_keys.back()] = std::move(item);
        }
        return placed;
    }
    bool Open(int kind) {
        if (int(m_open.size()) >= kMaxDepth) return false;
        JsonItem* item = Add(std::make_unique<JsonItem>(kind));
        m_open.push_back(item);
        m_keys.emplace_back();
        return true;
    }
    bool Close() {
        m_open.pop_back();
        m_keys.pop_back();
        return true;
    }

    std::vector<JsonItem*> m_open;
    std::vector<CString> m_keys;
};

std::unique_ptr<JsonItem> JsonReader::Parse(const CString& text) {
    Builder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(Strict(text), &builder);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) return nullptr;
    return std::move(builder.root);
}

#include "app/cloud/JsonReader.h"

#include <cmath>
#include <cstdint>

namespace {
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

std::unique_ptr<JsonItem> JsonReader::Parse(const CString& text) {
    JsonReader reader(text);
    reader.SkipWhite();
    if (reader.AtEnd()) return nullptr;
    std::unique_ptr<JsonItem> value = reader.ParseValue(0);
    if (!value) return nullptr;
    reader.SkipWhite();
    if (!reader.AtEnd()) return nullptr;
    return value;
}

void JsonReader::SkipWhite() {
    while (p != end && IsWhite(*p)) ++p;
}

bool JsonReader::MatchNoCase(const char* word, size_t n) const {
    if (size_t(end - p) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(p[i]) != word[i]) return false;
    return true;
}

std::unique_ptr<JsonItem> JsonReader::ParseValue(int depth) {
    if (AtEnd()) return nullptr;
    char c = *p;
    if (c == '"') {
        ++p;
        auto item = std::make_unique<JsonItem>(JsonItem::Text);
        if (!ParseString(item->text)) return nullptr;
        return item;
    }
    if (MatchNoCase("true", 4) || MatchNoCase("false", 5)) {
        auto item = std::make_unique<JsonItem>(JsonItem::Boolean);
        item->boolean = MatchNoCase("true", 4) ? 1 : 0;
        p += item->boolean ? 4 : 5;
        return item;
    }
    if (MatchNoCase("null", 4)) {
        p += 4;
        return std::make_unique<JsonItem>(JsonItem::Null);
    }
    if (c == '-' || IsDigit(c)) return ParseNumber();
    if (c == '{' || c == '[') {
        if (depth >= kMaxDepth) return nullptr;
        return c == '{' ? ParseObject(depth + 1) : ParseArray(depth + 1);
    }
    return nullptr;
}

std::unique_ptr<JsonItem> JsonReader::ParseNumber() {
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (AtEnd()) return nullptr;
    double value = 0;
    if (*p == '0') {
        ++p;
    } else if (IsDigit(*p)) {
        while (!AtEnd() && IsDigit(*p)) value = value * 10 + (*p++ - '0');
    } else {
        return nullptr;
    }
    if (!AtEnd() && *p == '.') {
        ++p;
        if (AtEnd() || !IsDigit(*p)) return nullptr;
        double factor = 0.1;
        while (!AtEnd() && IsDigit(*p)) {
            value += (*p++ - '0') * factor;
            factor *= 0.1;
        }
    }
    if (!AtEnd() && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (!AtEnd() && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        if (AtEnd() || !IsDigit(*p)) return nullptr;
        // The count saturates: the loop below ends long before at 0 or infinity.
        uint64_t exponent = 0;
        while (!AtEnd() && IsDigit(*p)) {
            if (exponent < UINT64_C(1000000000000)) exponent = exponent * 10 + uint64_t(*p - '0');
            ++p;
        }
        for (uint64_t i = 0; i < exponent && value != 0 && !std::isinf(value); ++i)
            value = negativeExponent ? value / 10 : value * 10;
    }
    auto item = std::make_unique<JsonItem>(JsonItem::Number);
    item->number = negative ? value * -1 : value;
    return item;
}

std::unique_ptr<JsonItem> JsonReader::ParseObject(int depth) {
    auto item = std::make_unique<JsonItem>(JsonItem::Object);
    ++p;  // '{'
    bool first = true;
    while (!AtEnd()) {
        SkipWhite();
        if (AtEnd()) return nullptr;
        if (first && *p == '}') {
            ++p;
            return item;
        }
        first = false;
        if (*p != '"') return nullptr;
        ++p;
        CString name;
        if (!ParseString(name)) return nullptr;
        SkipWhite();
        if (AtEnd() || *p != ':') return nullptr;
        ++p;
        SkipWhite();
        if (AtEnd()) return nullptr;
        std::unique_ptr<JsonItem> value = ParseValue(depth);
        if (!value) return nullptr;
        item->members[name] = std::move(value);  // a repeated name keeps the last value
        SkipWhite();
        if (AtEnd()) return nullptr;
        if (*p == '}') {
            ++p;
            return item;
        }
        if (*p != ',') return nullptr;
        ++p;
    }
    return nullptr;
}

std::unique_ptr<JsonItem> JsonReader::ParseArray(int depth) {
    auto item = std::make_unique<JsonItem>(JsonItem::Array);
    bool first = true;
    do {
        ++p;  // '[' or ','
        if (AtEnd()) return nullptr;
        SkipWhite();
        if (AtEnd()) return nullptr;
        if (first && *p == ']') {
            ++p;
            return item;
        }
        first = false;
        std::unique_ptr<JsonItem> value = ParseValue(depth);
        if (!value) return nullptr;
        item->array.push_back(std::move(value));
        SkipWhite();
        if (AtEnd()) return nullptr;
        if (*p == ']') {
            ++p;
            return item;
        }
    } while (*p == ',');
    return nullptr;
}

bool JsonReader::ReadHex4(unsigned& value) {
    if (end - p < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
        char c = *p++;
        unsigned d;
        if (c >= '0' && c <= '9') d = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
        else return false;
        value = value * 16 + d;
    }
    return true;
}

bool JsonReader::ParseString(CString& out) {
    out.clear();
    while (!AtEnd()) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"') {
            ++p;
            return true;
        }
        if (c == '\\') {
            ++p;
            if (AtEnd()) return false;
            char e = *p++;
            switch (e) {
            case '"': out += '"'; break;
            case '/': out += '/'; break;
            case '\\': out += '\\'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp;
                if (!ReadHex4(cp)) return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low half alone
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low;
                    if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
                    p += 2;
                    if (!ReadHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                Tresora::Platform::AppendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
            continue;
        }
        if (c < 32 && c != '\t') return false;
        out += char(c);
        ++p;
    }
    return false;
}

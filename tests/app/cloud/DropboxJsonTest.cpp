// Reading Dropbox's info.json as JSON: the cases the reader relies on, hostile input, and
// agreement with Python's json module on generated documents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

#include "app/cloud/DropboxReaders.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;

// An empty optional is a refusal, so a test that uses the arrow on the result depends on the text
// being accepted.
std::optional<json> P(const std::string& s) { return ParseDropboxJson(s); }

// Names come in the order the JSON object iterates, which is sorted by key and not the order in
// the text. A value that is not an object gives an empty list.
std::vector<CString> MemberNames(const json& value) {
    std::vector<CString> names;
    if (value.is_object())
        for (const auto& member : value.items()) names.push_back(member.key());
    return names;
}

TEST(DropboxJson, ValuesAndFailures) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Two leniencies go beyond strict JSON: the literals match in either letter case, and a raw
    // tab may stand inside a string, while a raw line feed may not.
    const Case cases[] = {
        {"{}", true}, {"[]", true}, {" [ 1 , 2 ] ", true}, {"True", true}, {"NULL", true},
        {"fAlSe", true}, {"\"a\tb\"", true}, {"-0", true}, {"", false}, {"  ", false},
        {"{\"a\":1} x", false}, {"01", false}, {"[01]", false}, {"-", false}, {"1.", false},
        {"1e", false}, {"[1,]", false}, {"{\"a\":1,}", false}, {"{a\":1}", false},
        {"\"\\x\"", false}, {"\"a\nb\"", false}, {"\"abc", false}, {"[1 2]", false},
        {"{\"a\" 1}", false}, {"\"\\u00\"", false}, {"\"\\", false}, {"\"\\u", false},
        {"\"\\ud83d\\u", false}, {"\"\\ud83d\"", false}, {"\"\\ud83dx\"", false},
        {"\"\\ude00\"", false}, {"\"\\ud83d\\u0041\"", false}, {"[", false}, {"{", false},
        {"nul", false}, {"tru", false},
    };
    for (const Case& c : cases) EXPECT_EQ(P(c.text).has_value(), c.ok) << c.text;
}

TEST(DropboxJson, NumbersTextsAndMembers) {
    EXPECT_DOUBLE_EQ(P("1.5e2")->get<double>(), 150);
    EXPECT_DOUBLE_EQ(P("-0.25")->get<double>(), -0.25);
    EXPECT_DOUBLE_EQ(P("1E-2")->get<double>(), 0.01);
    EXPECT_DOUBLE_EQ(P("12E+1")->get<double>(), 120);
    EXPECT_EQ(P("1e999999999"), std::nullopt);  // beyond a double: no client writes it
    EXPECT_EQ(P("-1e999999999"), std::nullopt);
    EXPECT_EQ(P("1e-999999999")->get<double>(), 0);
    // This exponent does not fit a 64-bit integer, yet with zero digits before it the value must
    // still be zero.
    EXPECT_EQ(P("0e99999999999999999999999")->get<double>(), 0);

    EXPECT_EQ(P("\"\\u00e9\"")->get<std::string>(), "\xC3\xA9");
    // The pair combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes in
    // UTF-8.
    EXPECT_EQ(P("\"\\ud83d\\ude00\"")->get<std::string>(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(P("\"\\u20AC\\/\\b\\f\\n\\r\\t\\\"\\\\\"")->get<std::string>(),
              "\xE2\x82\xAC/\b\f\n\r\t\"\\");
    // UTF-8 passes through; a file that is not UTF-8 is not JSON.
    EXPECT_EQ(P("\"D\xC3\xB6 \xE2\x82\xAC\"")->get<std::string>(), "D\xC3\xB6 \xE2\x82\xAC");
    EXPECT_EQ(P("\"D\xC3\xB6 \xE9\""), std::nullopt);
    EXPECT_EQ(P("\"a\tb\"")->get<std::string>(), "a\tb");

    auto doc = P("{\"b\":{\"path\":\"/x\"},\"a\":1,\"b\":{\"path\":\"/y\"},\"c\":[true,null]}");
    ASSERT_TRUE(doc);
    EXPECT_EQ(MemberNames(*doc), (std::vector<CString>{"a", "b", "c"}));
    EXPECT_EQ((*doc)["b"]["path"], "/y");
    EXPECT_FALSE(doc->contains("zz"));
    const json& arr = (*doc)["c"];
    ASSERT_EQ(arr.size(), 2u);
    EXPECT_TRUE(arr[0].is_boolean());
    EXPECT_TRUE(arr[0].get<bool>());
    EXPECT_TRUE(arr[1].is_null());
    EXPECT_TRUE(MemberNames(*P("[1]")).empty());
}

TEST(DropboxJson, NestingLimitAndHostileInput) {
    // Wraps the number 1 in depth containers: depth 2 gives [[1]] for brackets and {"k":{"k":1}}
    // for braces.
    auto nested = [](int depth, char open, char close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open == '{' ? "{\"k\":" : "[";
        s += "1";
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    EXPECT_TRUE(P(nested(kDropboxJsonDepth, '[', ']')));
    EXPECT_FALSE(P(nested(kDropboxJsonDepth + 1, '[', ']')));
    EXPECT_TRUE(P(nested(kDropboxJsonDepth, '{', '}')));
    EXPECT_FALSE(P(nested(kDropboxJsonDepth + 1, '{', '}')));
    // Openers that are never closed: a reader that recursed once per opener without a limit could
    // exhaust the stack before it reached the missing end.
    EXPECT_FALSE(P(std::string(100000, '[')));
    EXPECT_FALSE(P(std::string(100000, '{')));
    EXPECT_FALSE(P("[" + std::string(100000, ' ')));
    // Every prefix of a document with escapes fails cleanly.
    const std::string doc = "{\"p\":[\"\\ud83d\\ude00\\u00e9\\n\",1.5e-3,true]}";
    // The document is an object, so nothing is complete until the final brace. The cuts fall
    // inside the escapes, between the two surrogates, within the number and within the literal.
    for (size_t n = 0; n < doc.size(); ++n) EXPECT_FALSE(P(doc.substr(0, n))) << n;
    EXPECT_TRUE(P(doc));
}

// --- agreement with Python's json ---------------------------------------------------------

class Generator {
public:
    explicit Generator(unsigned seed) : rng(seed) {}

    // Depth counts the containers around the value. Above 4 only the first four cases can be
    // picked, all of them scalars, which ends the recursion after at most five nested containers.
    std::string Value(int depth) {
        switch (Pick(depth > 4 ? 4 : 7)) {
        case 0: return Number();
        case 1: return String();
        case 2: return Pick(2) ? "true" : "false";
        case 3: return "null";
        case 4: return String();
        case 5: {
            std::string s = "[" + Ws();
            int n = Pick(4);
            for (int i = 0; i < n; ++i) s += (i ? "," : "") + Ws() + Value(depth + 1) + Ws();
            return s + "]";
        }
        default: {
            // Member names come from the same small set of parts as string values, so duplicate,
            // empty and escaped names turn up as well.
            std::string s = "{" + Ws();
            int n = Pick(4);
            for (int i = 0; i < n; ++i)
                s += (i ? "," : "") + Ws() + String() + Ws() + ":" + Ws() + Value(depth + 1);
            return s + Ws() + "}";
        }
        }
    }

    // Edits a single byte: remove, insert or overwrite. The result may still be valid JSON or may
    // cut a UTF-8 character in two, so Python decides what the text is.
    std::string Mutate(std::string s) {
        if (s.empty()) return s;
        size_t at = size_t(Pick(int(s.size())));
        static const char kChars[] = "\"\\{}[],:0-.eEu \x01\xC3";
        // The minus one keeps the terminating zero byte of the array from being picked.
        char c = kChars[Pick(int(sizeof kChars - 1))];
        switch (Pick(3)) {
        case 0: s.erase(at, 1); break;
        case 1: s.insert(at, 1, c); break;
        default: s[at] = c;
        }
        return s;
    }

private:
    int Pick(int n) { return int(rng() % unsigned(n)); }
    std::string Ws() {
        static const char* kWs[] = {"", "", " ", "\n", "\r\n\t "};
        return kWs[Pick(5)];
    }
    // Follows the JSON grammar: a zero stands alone before the point, and a point is followed by
    // at least one digit. With at most 12 integer digits and an exponent up to 279 the value stays
    // below 1e291, and the smallest non-zero one is 0.00000001e-279 = 1e-287, so a double holds
    // the whole range.
    std::string Number() {
        std::string s = Pick(3) ? "" : "-";
        if (Pick(4) == 0) s += "0";
        else {
            s += char('1' + Pick(9));
            for (int i = Pick(12); i > 0; --i) s += char('0' + Pick(10));
        }
        if (Pick(2)) {
            s += ".";
            for (int i = Pick(8) + 1; i > 0; --i) s += char('0' + Pick(10));
        }
        if (Pick(3) == 0) {
            s += Pick(2) ? "e" : "E";
            int k = Pick(3);
            if (k == 1) s += "+";
            if (k == 2) s += "-";
            s += std::to_string(Pick(280));
        }
        return s;
    }
    // Joins zero to four parts. Each part is complete by itself, so they form a valid string in
    // whatever order they are picked.
    std::string String() {
        static const char* kParts[] = {"a", "Z", "path", " ", "/home/u", "\\n", "\\\"",
                                       "\\\\", "\\/", "\\u00e9", "\\u20AC", "\\ud83d\\ude00",
                                       "\\u0041", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                       "\\b\\f\\r\\t", "\\u0000"};
        std::string s = "\"";
        for (int i = Pick(5); i > 0; --i) s += kParts[Pick(int(sizeof kParts / sizeof *kParts))];
        return s + "\"";
    }

    std::mt19937 rng;
};

std::string Hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string h;
    // The unsigned type matters: a plain char may be negative for bytes from 0x80 up, and the
    // shift would then index before the table.
    for (unsigned char c : s) {
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

// The value as tokens in the form the Python side prints.
void Tokens(const json& item, std::vector<std::string>& out) {
    // Containers write their size before their content, so the flat list can be read in one way
    // only: {"a":[1]} gives O:1, S:61, A:1, D:1.
    if (item.is_null()) {
        out.push_back("N");
    } else if (item.is_boolean()) {
        out.push_back(item.get<bool>() ? "T" : "F");
    } else if (item.is_number()) {
        char buf[64];
        // Integers become doubles too, as with float(v) in Python, and 17 significant digits are
        // enough to tell two different doubles apart.
        snprintf(buf, sizeof buf, "D:%.17g", item.get<double>());
        out.push_back(buf);
    } else if (item.is_string()) {
        out.push_back("S:" + Hex(item.get<std::string>()));
    } else if (item.is_array()) {
        out.push_back("A:" + std::to_string(item.size()));
        for (const auto& e : item) Tokens(e, out);
    } else {
        out.push_back("O:" + std::to_string(item.size()));
        // The members iterate sorted by the bytes of their names; the Python side sorts by UTF-8
        // bytes to get the same order.
        for (const auto& m : item.items()) {
            out.push_back("S:" + Hex(m.key()));
            Tokens(m.value(), out);
        }
    }
}

// Tokens must be equal as text unless both are numbers, which may differ by 1e-12 of the larger
// one: 0.01 at 1e10. The zeros 0 and -0 count as equal.
bool SameToken(const std::string& a, const std::string& b) {
    if (a == b) return true;
    if (a.rfind("D:", 0) != 0 || b.rfind("D:", 0) != 0) return false;
    double x = strtod(a.c_str() + 2, nullptr), y = strtod(b.c_str() + 2, nullptr);
    // The difference of two infinities is not a number and would compare false below.
    if (std::isinf(x) || std::isinf(y)) return x == y;
    return std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
}

// Writes one answer line for each input line, in order. Python takes NaN and Infinity by default,
// which parse_constant turns into a refusal. SKIP marks texts that Python takes but this
// comparison leaves out: infinite numbers and lone surrogates. True and False are tested before
// int because a Python bool is an int.
const char* const kPythonOracle = R"PY(
import json, sys
def bad(_):
    raise ValueError("constant")
def tok(v, out):
    if v is None: out.append("N")
    elif v is True: out.append("T")
    elif v is False: out.append("F")
    elif isinstance(v, (int, float)):
        try: f = float(v)
        except OverflowError: f = float("inf")
        if f in (float("inf"), float("-inf")): raise LookupError()  # refused by design
        out.append("D:" + ("%.17g" % f))
    elif isinstance(v, str):
        if any(0xD800 <= ord(c) <= 0xDFFF for c in v): raise LookupError()
        out.append("S:" + v.encode("utf-8").hex())
    elif isinstance(v, list):
        out.append("A:%d" % len(v))
        for e in v: tok(e, out)
    else:
        out.append("O:%d" % len(v))
        for k in v:
            if any(0xD800 <= ord(c) <= 0xDFFF for c in k): raise LookupError()
        for k in sorted(v, key=lambda k: k.encode("utf-8")):
            out.append("S:" + k.encode("utf-8").hex()); tok(v[k], out)
with open(sys.argv[1]) as f, open(sys.argv[2], "w") as o:
    for line in f:
        data = bytes.fromhex(line.strip())
        try:
            v = json.loads(data.decode("utf-8"), parse_constant=bad)
        except (ValueError, UnicodeDecodeError, RecursionError):
            o.write("REJECT\n"); continue
        out = []
        try: tok(v, out)
        except LookupError:
            o.write("SKIP\n"); continue
        o.write(" ".join(out) + "\n")
)PY";

TEST(DropboxJson, AgreesWithPythonJson) {
    TestSupport::TempDir dir;
    Generator gen(20261217);
    std::vector<std::string> docs = {"1.5e2", "-0.0", "[1e308, 1e-300]", "123456789012345678",
                                     "{\"\\u00e9\":\"\\u00E9\"}", "\"\\u0000\"", "[[[[]]]]"};
    for (int i = 0; i < 1500; ++i) {
        docs.push_back(gen.Value(0));
        docs.push_back(gen.Mutate(docs.back()));
    }
    std::string input;
    // Hex keeps a document on one line even when it holds line feeds or broken UTF-8.
    for (const auto& d : docs) input += Hex(d) + "\n";
    TestSupport::WriteFile(dir / "in.txt", input);
    TestSupport::WriteFile(dir / "oracle.py", kPythonOracle);
    ASSERT_EQ(Tresora::Platform::RunProcess({"python3", dir / "oracle.py", dir / "in.txt",
                                             dir / "out.txt"}),
              0);
    std::istringstream answers(TestSupport::ReadFile(dir / "out.txt"));
    int bothAccepted = 0;
    for (const auto& d : docs) {
        std::string line;
        ASSERT_TRUE(std::getline(answers, line));
        // Only one direction is checked. The reader accepts some texts that Python refuses, such
        // as True or a raw tab, so a refusal there says nothing about the reader.
        if (line == "REJECT" || line == "SKIP") continue;
        auto item = P(d);
        ASSERT_TRUE(item) << "python accepts, the reader does not: " << d;
        std::vector<std::string> ours;
        Tokens(*item, ours);
        std::istringstream theirs(line);
        std::vector<std::string> py;
        for (std::string t; theirs >> t;) py.push_back(t);
        ASSERT_EQ(ours.size(), py.size()) << d;
        for (size_t i = 0; i < py.size(); ++i)
            EXPECT_TRUE(SameToken(ours[i], py[i])) << d << ": " << ours[i] << " vs " << py[i];
        ++bothAccepted;
    }
    // Without this bound the test would pass even if every answer were REJECT.
    EXPECT_GT(bothAccepted, 1000);  // the generator must mostly make valid documents
}

}  // namespace

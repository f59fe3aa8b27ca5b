// The notes document: its bytes, what other XML readers see in it, and what it reads back.
#include <gtest/gtest.h>

#include "app/notes/NotesDocument.h"
#include "tests/app/notes/NotesTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace NotesTest;
using Tresora::ReadNotesDocument;
using Tresora::SecureNotePtr;
using Tresora::WriteNotesDocument;
using TestSupport::TempDir;

// Checks the notes document from both sides: the exact text the writer produces, and what the
// reader makes of written, hand-made and broken documents. Notes go through WriteNotesDocument to
// a string, in one test by way of a file that Python and xmllint read too, and come back through
// ReadNotesDocument. Most comparisons use Describe(), which gives a line of id, category and title
// for each note; details and rich text are not in it and are compared separately. A note made
// without a category gets 4.
std::vector<SecureNotePtr> Read(const std::string& doc, bool* ok = nullptr) {
    std::vector<SecureNotePtr> notes;
    bool r = ReadNotesDocument(doc, notes);
    if (ok) *ok = r;
    return notes;
}

// Going through unsigned char keeps bytes above 0x7f from becoming negative indexes: 0xe9 gives
// "e9". Hex also keeps line breaks inside a text from splitting the lines that are compared.
std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) h += digits[c >> 4], h += digits[c & 15];
    return h;
}

TEST(NotesDocumentTest, LayoutIsTheWindowsVersions) {
    std::string doc = WriteNotesDocument({Note(-17, "a", 2, "x", "")});
    EXPECT_EQ(doc,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n"
              "<tresora>\r\n"
              "    <notes>\r\n"
              "        <note id=\"-17\" title=\"a\" category=\"2\" details=\"x\" detailsRTF=\"\" />\r\n"
              "    </notes>\r\n"
              "</tresora>\r\n");
    auto empty = WriteNotesDocument({});
    EXPECT_NE(empty.find("<notes />"), std::string::npos);
    bool ok = false;
    EXPECT_TRUE(Read(empty, &ok).empty());
    EXPECT_TRUE(ok);
}

// Python's ElementTree reads every attribute back as written (details with CR LF), and
// xmllint accepts the document, whose texts hold no control character but tab, CR and LF.
TEST(NotesDocumentTest, OtherReadersSeeTheSameTexts) {
    // Text that looks like a reference, such as "&#x41;", must come back as typed and not as "A".
    // The details mix both kinds of line end. The lowest int is written as a subtraction because
    // 2147483648 does not fit an int.
    const std::vector<SecureNotePtr> notes = {
        Note(1, "<a & \"b\" 'c'> &#x41; &amp; &#x", 0, "line 1\nline 2\r\n\tend", "{\\rtf1 x\\par\n}"),
        Note(-2147483647 - 1, "caf\xc3\xa9 \xe2\x82\xac", 10, "", ""),
    };
    TempDir dir;
    const std::string path = dir / "notes.xml";
    TestSupport::WriteFile(path, WriteNotesDocument(notes));
    // The bytes the Windows version's printer made of the same notes.
    EXPECT_EQ(TestSupport::ReadFile(path),
              TestSupport::ReadFile(std::string(TRESORA_TEST_DATA) + "/golden/AwkwardNotes.xml"));
    const std::string script =
        "import sys, xml.etree.ElementTree as ET\n"
        "for n in ET.parse(sys.argv[1]).getroot().find('notes').findall('note'):\n"
        "    print(' '.join(n.get(k).encode('utf-8').hex() for k in "
        "('id','title','category','details','detailsRTF')))\n";
    RunResult py = RunProgram({"/usr/bin/env", "python3", "-c", script, path});
    ASSERT_EQ(py.status, 0) << py.err;
    std::string expected;
    for (const auto& n : notes) {
        std::string details = n->details;
        // Puts "\r" before each "\n" that lacks one. In the first note the "\n" at 6 moves to 7
        // and the search resumes at 8; the next, now at 15, already follows a "\r", so p steps
        // back one before the += 2 and the search resumes at 16.
        for (size_t p = 0; (p = details.find('\n', p)) != std::string::npos; p += 2)
            if (p == 0 || details[p - 1] != '\r') details.insert(p, "\r");
            else --p;
        expected += Hex(std::to_string(n->id)) + " " + Hex(n->title) + " " +
                    Hex(std::to_string(n->category)) + " " + Hex(details) + " " +
                    Hex(n->detailsRTF) + "\n";
    }
    // XML readers turn a raw line break in an attribute into a space, so a match here means the
    // writer stored line breaks as character references.
    EXPECT_EQ(py.out, expected);
    RunResult lint = RunProgram({"/usr/bin/xmllint", "--noout", path});
    EXPECT_EQ(lint.status, 0) << lint.err;

    // Read back: details with "\n" line ends, everything else byte for byte.
    auto back = Read(TestSupport::ReadFile(path));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(Describe(back), Describe(notes));
    EXPECT_EQ(back[0]->details, "line 1\nline 2\n\tend");
    EXPECT_EQ(back[0]->detailsRTF, notes[0]->detailsRTF);
}

TEST(NotesDocumentTest, OtherControlCharactersStillRoundTrip) {
    // The literals are split because "\x01b" would be read as the single escape \x1b.
    auto back = Read(WriteNotesDocument({Note(3, "a\x01" "b\x1f", 4, "\x07", "")}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->title, "a\x01" "b\x1f");
    EXPECT_EQ(back[0]->details, "\x07");
}

TEST(NotesDocumentTest, ReadsWhatTheDocumentHolds) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n";
    struct Case {
        const char* what;
        std::string doc;
        std::string notes;  // Describe() of what is read
    } cases[] = {
        {"no category, no rich text",
         head + "<tresora><notes><note id=\"5\" title=\"t\" details=\"d\" /></notes></tresora>",
         "5\t0\tt\n"},
        {"nested note after its parent",
         head + "<tresora><notes><note id=\"1\" title=\"a\" category=\"1\"><note id=\"2\" "
                "title=\"b\" category=\"2\"/></note><note id=\"3\" title=\"c\" category=\"3\"/>"
                "</notes></tresora>",
         "1\t1\ta\n2\t2\tb\n3\t3\tc\n"},
        {"other root", head + "<other><notes><note id=\"1\" title=\"a\"/></notes></other>", ""},
        {"other nodes ignored",
         head + "<tresora><!-- c --><notes>text<x/><note id=\"+7x\" title=\"a\" "
                "category=\"-3\"/></notes></tresora>",
         "7\t-3\ta\n"},
        {"Windows-1252 text", head + "<tresora><notes><note id=\"1\" title=\"caf\xe9\" "
                                     "details=\"\x80\" /></notes></tresora>",
         "1\t0\tcaf\xc3\xa9\n"},
    };
    // Reading succeeds in every case, even with another root, which just yields no notes. A
    // missing category reads as 0, and the id "+7x" reads as 7: the sign is accepted and the
    // trailing letter dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        auto notes = Read(c.doc, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(Describe(notes), c.notes);
        if (std::string(c.what) == "no category, no rich text") {
            EXPECT_EQ(notes[0]->detailsRTF, "");
        }
        // A lone 0xe9 is not valid UTF-8, whatever the header says, so the text is taken as
        // Windows-1252, where 0x80 is the euro sign.
        if (std::string(c.what) == "Windows-1252 text") {
            EXPECT_EQ(notes[0]->details, "\xe2\x82\xac");
        }
    }
}

TEST(NotesDocumentTest, RefusesUnparsableAndTooDeepDocuments) {
    std::string deep = "<tresora><notes>";
    for (int i = 0; i < 300000; ++i) deep += "<note id=\"1\" title=\"&gt;\">";
    for (int i = 0; i < 300000; ++i) deep += "</note>";
    deep += "</notes></tresora>";
    std::string cut = WriteNotesDocument({Note(1, "a")});
    cut.resize(cut.size() / 2);
    for (const std::string& doc : {deep, cut, std::string("not xml <")}) {
        // The vector starts with a note to show that a failed read leaves the caller's notes as
        // they were.
        std::vector<SecureNotePtr> notes = {Note(9, "kept")};
        EXPECT_FALSE(ReadNotesDocument(doc, notes));
        EXPECT_EQ(Describe(notes), "9\t4\tkept\n");
    }
    // Just within the limit it reads; one level more is refused.
    auto nested = [](int levels) {
        std::string doc = "<tresora><notes>";
        for (int i = 0; i < levels; ++i) doc += "<note id=\"1\" title=\"a\">";
        for (int i = 0; i < levels; ++i) doc += "</note>";
        return doc + "</notes></tresora>";
    };
    // The two enclosing elements count towards the limit, so the limit less 2 is the deepest
    // nesting of notes that still reads.
    EXPECT_EQ(Read(nested(Tresora::kMaxNotesNesting - 2)).size(), size_t(Tresora::kMaxNotesNesting - 2));
    bool ok = true;
    Read(nested(Tresora::kMaxNotesNesting - 1), &ok);
    EXPECT_FALSE(ok);
}

}  // namespace

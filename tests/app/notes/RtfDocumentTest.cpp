// The notes' rich text: the writer and reader agree, unrtf reads our output, and documents
// written by the Windows rich-edit control open with their text.
#include <gtest/gtest.h>

#include "app/notes/RtfDocument.h"
#include "tests/app/notes/NotesTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Tresora;
using NotesTest::RunProgram;

// Takes a plain function pointer, so the lambdas passed in must not capture anything.
RtfCharFormat Format(void (*set)(RtfCharFormat&)) {
    RtfCharFormat f;
    set(f);
    return f;
}

// The sample document shared by the round-trip, unrtf and cutting tests. Paragraph positions
// matter: UnrtfReadsOurText replaces the text of paragraphs 2 and 3 by index.
RtfDocument StyleTable() {
    RtfDocument d;
    auto para = [&d](RtfParagraphFormat pf, std::vector<RtfRun> runs) {
        d.paragraphs.push_back({pf, runs});
    };
    RtfParagraphFormat left, centre, right, justify, bullet, indented;
    centre.alignment = RtfAlignment::Centre;
    right.alignment = RtfAlignment::Right;
    justify.alignment = RtfAlignment::Justify;
    bullet.bullet = true;
    bullet.leftIndent = 720;
    // The negative first indent hangs the first line to the left of the rest: 720 - 360 = 360.
    bullet.firstIndent = -360;
    indented.leftIndent = 1440;
    para(left, {{"plain ", {}},
                {"bold", Format([](RtfCharFormat& f) { f.bold = true; })},
                {" italic", Format([](RtfCharFormat& f) { f.italic = true; })},
                {" under", Format([](RtfCharFormat& f) { f.underline = true; })},
                {" struck", Format([](RtfCharFormat& f) { f.strike = true; })}});
    para(centre, {{"Serif 14", Format([](RtfCharFormat& f) { f.face = "DejaVu Serif", f.halfPoints = 28; })},
                  {" red", Format([](RtfCharFormat& f) { f.hasColour = true, f.colour = 0xFF0000; })},
                  {" all", Format([](RtfCharFormat& f) {
                       f.bold = f.italic = f.underline = f.strike = true;
                       // 17 half-points is 8.5 points, a size that would be lost if the value were
                       // rounded to whole points. The face name is not ASCII either, so font names
                       // need escaping as well as text.
                       f.face = "Caf\xc3\xa9 Sans", f.halfPoints = 17, f.hasColour = true,
                       f.colour = 0x0080FF;
                   })}});
    // Braces and backslashes are RTF syntax, so the writer must escape them for the reader to
    // return them as text.
    para(right, {{"a\tb\vc {braces} back\\slash", {}}});
    para(justify, {{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xd0\x9f", {}}});
    para(bullet, {{"item one", {}}});
    para(bullet, {{"item two", {}}});
    // A paragraph without runs must survive with its indent, and the plain one after it must not
    // inherit that indent.
    para(indented, {});
    para(left, {{"last", {}}});
    return d;
}

TEST(RtfDocumentTest, WriterAndReaderAgreeOverTheStyles) {
    const RtfDocument d = StyleTable();
    const std::string rtf = WriteRtf(d);
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and pass
    // the check.
    for (unsigned char c : rtf) ASSERT_LT(c, 0x80) << rtf;
    RtfDocument back;
    ASSERT_TRUE(ReadRtf(rtf, back));
    EXPECT_TRUE(back == d) << rtf;
    EXPECT_EQ(back.PlainText(), d.PlainText());
    RtfDocument none;
    // back still holds the styled document here, so this also checks that reading an empty
    // document clears the old paragraphs.
    ASSERT_TRUE(ReadRtf(WriteRtf(none), back));
    EXPECT_TRUE(back.paragraphs.empty());
    EXPECT_FALSE(ReadRtf("plain text", back));
}

// unrtf's text mode writes each paragraph and line break as a line (it knows neither tabs nor
// characters beyond ASCII, so the text here has none).
TEST(RtfDocumentTest, UnrtfReadsOurText) {
    RtfDocument d = StyleTable();
    // The tab becomes a space, while the line break, braces and backslashes stay under test.
    d.paragraphs[2].runs[0].text = "a b\vc {braces} back\\slash";
    d.paragraphs[3].runs[0].text = "ascii only";
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "note.rtf", WriteRtf(d));
    auto r = RunProgram({"/usr/bin/unrtf", "--text", dir / "note.rtf"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string body = "-----------------\n";
    // The note's text starts after this dashed line; what unrtf prints before it is not compared.
    size_t at = r.out.find(body);
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string text = r.out.substr(at + body.size());
    // PlainText puts no newline after the last paragraph, but unrtf ends that line too.
    std::string expected = d.PlainText() + "\n";
    EXPECT_EQ(text, expected);
}

TEST(RtfDocumentTest, OpensWhatTheRichEditControlWrites) {
    struct Case {
        const char* what;
        std::string rtf;
        std::string text;
    } cases[] = {
        {"code pages, \\u and bullets",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
         "Calibri;}{\\f1\\fnil\\fcharset204 Arial;}{\\f2\\fnil\\fcharset2 Symbol;}{\\f3\\fnil"
         "\\fcharset128 MS Gothic;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator "
         "Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 "
         "Caf\\'e9 \\b bold\\b0\\par\r\n\\f1\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\f0\\par\r\n"
         "{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 "
         "item one\\par\r\n{\\pntext\\f2\\'B7\\tab}item two\\par\r\n\\pard\\f3\\'82\\'a0\\'83A\\f0 "
         "\\u8364?\\u-10179?\\u-8704? \\cf1 red\\cf0\\par\r\n}\r\n\0",
         "Caf\xc3\xa9 bold\n\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\nitem one\nitem two\n"
         "\xe3\x81\x82\xe3\x82\xa2\xe2\x82\xac\xf0\x9f\x98\x80 red"},
        {"pictures, binary data and unknown groups",
         "{\\rtf1\\ansi{\\*\\shppict{\\pict\\pngblip 89504e47}}{\\nonshppict{\\pict\\wmetafile8 "
         "0100}}{\\pict\\bin4 }{}{}before{\\*\\unknown skipped}\\unknownword after\\uc2\\u955 "
         "XXlambda\\par}",
         "beforeafter\xce\xbblambda"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtfDocument d;
        // c_str() ends the text at the first null byte.
        ASSERT_TRUE(ReadRtf(c.rtf.c_str(), d));
        EXPECT_EQ(d.PlainText(), c.text);
    }
    RtfDocument d;
    ReadRtf(cases[0].rtf.c_str(), d);
    // The final \par ends the fifth paragraph and does not start an empty sixth.
    ASSERT_EQ(d.paragraphs.size(), 5u);
    EXPECT_TRUE(d.paragraphs[2].format.bullet);
    // The second item has only \pntext and no \pn group of its own; the bullet carries over until
    // \pard resets it.
    EXPECT_TRUE(d.paragraphs[3].format.bullet);
    EXPECT_FALSE(d.paragraphs[4].format.bullet);
    EXPECT_EQ(d.paragraphs[0].runs[1].format.face, "Calibri");
    EXPECT_TRUE(d.paragraphs[0].runs[1].format.bold);
    EXPECT_EQ(d.paragraphs[0].runs[0].format.halfPoints, 22);
    // \cf1 picks the entry after the empty first one in the colour table. \cf0 has no text after
    // it, so the red run is the last.
    EXPECT_EQ(d.paragraphs[4].runs.back().format.colour, 0xFF0000u);
}

// Cut, unbalanced and hostile inputs end without reading outside the text (run under ASan).
TEST(RtfDocumentTest, CutAndUnbalancedInputs) {
    std::vector<std::string> inputs = {WriteRtf(StyleTable())};
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 5000; ++i) deep += "{\\b x";
    inputs.push_back(deep);
    // The announced binary length runs far past the end of the text.
    inputs.push_back("{\\rtf1 \\bin999999999 x");
    inputs.push_back("{\\rtf1 \\u99999999999999 \\uc-5 \\u-99999999999 \\fs-1 \\cf999 \\f77 x");
    inputs.push_back("{\\rtf1 }}}}} x");
    // A hex escape with no digits, then one with a single digit.
    inputs.push_back("{\\rtf1 \\'");
    inputs.push_back("{\\rtf1 \\'4");
    // 0x82 is the first byte of a two-byte character whose second byte never comes.
    inputs.push_back("{\\rtf1{\\fonttbl{\\f0\\fcharset128 A;}}\\f0 \\'82");
    // Short inputs are cut at every length, the full one included. Longer ones go in steps of 97:
    // the nested text has 7 + 5000 * 5 = 25007 bytes, which gives 258 cuts instead of 25008.
    for (const std::string& input : inputs)
        for (size_t n = 0; n <= input.size(); n += input.size() > 2000 ? 97 : 1) {
            RtfDocument d;
            // The result is ignored, since a cut text may be refused or accepted; the document
            // must be usable by PlainText either way.
            ReadRtf(input.substr(0, n), d);
            (void)d.PlainText();
        }
    RtfDocument d;
    // Groups left open are no reason to refuse the text. Each level adds one "x", so without a
    // limit the result would have 5000.
    ASSERT_TRUE(ReadRtf(deep, d));
    EXPECT_LE(d.PlainText().size(), 300u);  // reading stopped at the depth limit
}

}  // namespace

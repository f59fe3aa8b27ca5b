/*
 * Fills reports with rows, renders them as HTML and judges the page by what independent parsers
 * make of it. A helper writes the page and a small Python script to a temporary directory, runs
 * the script and returns its findings as text lines, in which the tests look for whole runs of
 * lines. This needs /usr/bin/python3 with html5lib, and tidy on the path. The tables of titles and
 * verbs and the escaping function are checked directly, without a page.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "core/model/ReportData.h"
#include "tests/support/TempDir.h"

namespace {

// What independent HTML5 checkers find in a page: whether html5lib (strict: any parse error,
// a missing or legacy doctype included) and tidy accept it without a remark, the heading, the
// counter lines, the table's rows as "name|status|reason", and the number of elements that are
// not part of the template (an injected <img> or <script>).
std::string ParseWithPython(const std::string& page) {
    // The script prints its findings in a fixed order: verdict, title, counters, rows, injected
    // count. Tests can therefore search for several joined lines and check order and adjacency at
    // once. For a page that does not parse it prints "malformed" with the reason and stops, so all
    // later lines are missing.
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "page.htm", page);
    TestSupport::WriteFile(dir / "parse.py", R"PY(
import subprocess, sys, xml.etree.ElementTree as ET
import html5lib
ns = '{http://www.w3.org/1999/xhtml}'
try:
    root = html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb'))
except html5lib.html5parser.ParseError as e:
    print('malformed', e); sys.exit(0)
tidy = subprocess.run(['tidy', '-q', '-e', sys.argv[1]], capture_output=True, text=True)
if tidy.returncode != 0:
    print('malformed', tidy.stderr); sys.exit(0)
print('wellformed')
body = root.find(ns + 'body')
print('title=' + ''.join(body.find(ns + 'div[@id="Title"]').itertext()).strip())
for line in ''.join(body.find(ns + 'div[@id="ChartTitle"]').itertext()).split('\n'):
    print('counter=' + ' '.join(line.split()))
table = body.find(ns + 'table')
for tr in table.iter(ns + 'tr'):
    print('row=' + '|'.join(''.join(td.itertext()).strip() for td in tr))
bad = [e.tag for e in root.iter() if e.tag.replace(ns, '') in ('img', 'script', 'a')]
print('injected=%d' % len(bad))
)PY");
    std::string cmd = "/usr/bin/python3 " + (dir / "parse.py") + " " + (dir / "page.htm");
    // Only standard output is captured. The tests judge the run by that text alone, so a script
    // that stops with an exception shows up as missing lines.
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The last argument of AddRow, not the status text, decides whether a row is a failure: the
// cancelled row says "Information" and still counts as failed. Failures come first and each group
// keeps the order in which it was added. A successful row shows "-" whatever reason it was given,
// as "ignored reason" shows.
TEST(ReportPage, MixOfFailuresAndSuccessesIsWellFormedWithFailuresFirst) {
    ReportData report;
    report.Reset();
    report.AddRow("/docs/a.txt", "-", "OK", false);
    report.AddRow("/docs/locked.pdf", "The file is in use.", "error", true);
    report.AddRow("/docs/b.txt", "ignored reason", "OK", false);
    report.AddRow("Encryption was cancelled", "Cancelled by the user", "Information", true);
    report.extraText = "Time taken: 1.25 secs";
    const std::string parsed = ParseWithPython(report.BuildHtml(0));
    EXPECT_NE(parsed.find("wellformed\n"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("title=Encryption\n"), std::string::npos) << parsed;
    // Processed is the sum of both groups, 2 + 2 = 4. The extra text follows the counters as a
    // line of its own.
    EXPECT_NE(parsed.find("counter=Files processed: 4\n"
                          "counter=Files Encrypted 2\n"
                          "counter=Files Failed 2\n"
                          "counter=Time taken: 1.25 secs"),
              std::string::npos)
        << parsed;
    EXPECT_NE(parsed.find("row=Filename|Status|Reason\n"
                          "row=/docs/locked.pdf|error|The file is in use.\n"
                          "row=Encryption was cancelled|Information|Cancelled by the user\n"
                          "row=/docs/a.txt|OK|-\n"
                          "row=/docs/b.txt|OK|-\n"
                          "injected=0"),
              std::string::npos)
        << parsed;
    EXPECT_EQ(report.OkCount(), 2);
    EXPECT_EQ(report.FailedCount(), 2);
}

// Markup goes in through each of the three channels: file name, reason and extra text. The parsed
// page must give the same characters back as text, which shows that they were escaped and that
// nothing was dropped.
TEST(ReportPage, HostileNamesAndReasonsShowAsText) {
    ReportData report;
    report.AddRow("<img src=x onerror=alert(1)>.txt", "<script>alert(2)</script> & \"'", "error",
                  true);
    report.AddRow("</td></tr></table><a href=x>%s%d%%.txt", "-", "OK", false);
    report.extraText = "<script>alert(3)</script>";
    const std::string page = report.BuildHtml(1);
    const std::string parsed = ParseWithPython(page);
    EXPECT_NE(parsed.find("wellformed\n"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("row=<img src=x onerror=alert(1)>.txt|error|"
                          "<script>alert(2)</script> & \"'\n"),
              std::string::npos)
        << parsed;
    // Placeholders in a name are not read as format text.
    EXPECT_NE(parsed.find("row=</td></tr></table><a href=x>%s%d%%.txt|OK|-\n"), std::string::npos)
        << parsed;
    EXPECT_NE(parsed.find("counter=<script>alert(3)</script>"), std::string::npos) << parsed;
    // The script counts img, script and a elements, so this also covers the link in the second
    // name, which the two searches of the raw page below do not look for.
    EXPECT_NE(parsed.find("injected=0"), std::string::npos) << parsed;
    // The template has no such tags of its own, so a hit in the raw page could only come from a
    // row or the extra text.
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(ReportPage, EmptyReportHasOnlyTheHeaderRowAndZeroCounters) {
    ReportData report;
    const std::string page = report.BuildHtml(7);
    const std::string parsed = ParseWithPython(page);
    EXPECT_NE(parsed.find("title=Shred Files\ncounter=Files processed: 0\n"
                          "counter=Files Shredded 0\ncounter=Files Failed 0\n"),
              std::string::npos)
        << parsed;
    // The injected line directly after the header row proves that the table has no further rows.
    EXPECT_NE(parsed.find("row=Filename|Status|Reason\ninjected=0"), std::string::npos) << parsed;
    // The template's doubled percent signs are single in the page.
    EXPECT_NE(page.find("width: 100%;"), std::string::npos);
    // Together with the check above, this shows that the template went through formatting exactly
    // once: "100%%" became "100%".
    EXPECT_EQ(page.find("%%"), std::string::npos);
}

// Because extraText survives Reset, a caller that reuses a report has to set it again or the
// previous time is shown. Building must not change the report, so the second page equals the first
// byte for byte.
TEST(ReportPage, ResetEmptiesRowsButKeepsTheExtraTextAndBuildingTwiceRepeatsNothing) {
    ReportData report;
    report.extraText = "Time taken: 2 secs";
    report.AddRow("/old.txt", "-", "OK", false);
    report.Reset();
    EXPECT_EQ(report.OkCount(), 0);
    EXPECT_EQ(report.GetExtraText(), "Time taken: 2 secs");
    report.AddRow("/new.txt", "-", "OK", false);
    const std::string first = report.BuildHtml(0);
    EXPECT_EQ(first.find("/old.txt"), std::string::npos);
    EXPECT_EQ(report.BuildHtml(0), first);
}

// Kind 99 stands for numbers outside the table, which must give empty strings. Kind 6 is empty
// here too, although it has a title in the summary box.
TEST(ReportPage, KindsNameTheirTitleAndVerb) {
    struct {
        int kind;
        const char* title;
        const char* verb;
    } const kinds[] = {{0, "Encryption", "Encrypted"},
                       {1, "Decryption", "Decrypted"},
                       {2, "Create Self-Extractor", "Encrypted and added to Self-extracting file"},
                       {3, "Unit Test", "..."},
                       {4, "Create Zip File", "Encrypted and added to Zip file"},
                       {5, "Change Password", "Passwords changed"},
                       {6, "", ""},
                       {7, "Shred Files", "Shredded"},
                       {12, "Import", "..."},
                       {13, "Open library", ""},
                       {99, "", ""}};
    for (const auto& k : kinds) {
        EXPECT_EQ(ReportKindTitle(k.kind), k.title) << k.kind;
        EXPECT_EQ(ReportKindVerb(k.kind), k.verb) << k.kind;
    }
    // The self-test has a page title but no title or picture in the summary box.
    EXPECT_EQ(SummaryKindTitle(3), "");
    EXPECT_EQ(SummaryKindImage(3), "");
    EXPECT_EQ(SummaryKindTitle(6), "Email attachment");
    EXPECT_EQ(SummaryKindTitle(12), "Import Tresora 2 Professional project file");
    EXPECT_EQ(SummaryKindImage(13), "kind-library.png");
}

// The ampersand has to be handled before the other characters or in the same pass. Otherwise the
// "&lt;" made from "<" would be escaped again to "&amp;lt;".
TEST(HtmlEscape, EscapesEveryMarkupCharacter) {
    EXPECT_EQ(HtmlEscape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
    // UTF-8 bytes pass through unchanged. The literal is split before "e" because the compiler
    // would otherwise read it as another digit of the hex escape.
    EXPECT_EQ(HtmlEscape("Gr\xc3\xb6\xc3\x9f" "e"), "Gr\xc3\xb6\xc3\x9f" "e");
}

}  // namespace

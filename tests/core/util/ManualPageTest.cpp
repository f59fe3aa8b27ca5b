// The manual pages are read by man(1) itself: what a reader sees, and that groff has nothing
// to warn about.
#include <gtest/gtest.h>

#include "core/util/ManualPage.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

using Tresora::ManualPage;
using Tresora::Platform::RunProcess;

namespace {

// The shell returns 0 only if both programs are found, because the second lookup runs only after
// the first succeeds.
bool HaveMan() {
    CString out;
    return RunProcess({"sh", "-c", "command -v man && command -v groff"}, out) == 0;
}

// What man shows of a page, as plain text, and what groff warns about it.
void ShowPage(const std::string& file, CString& text, CString& warnings) {
    // The file name is passed as $0 and quoted there, so its characters are not read as shell
    // code. The width of 200 keeps the phrases searched for later from being broken across lines.
    ASSERT_EQ(RunProcess({"sh", "-c", "MANWIDTH=200 LC_ALL=C.UTF-8 man -l \"$0\"", file}, text), 0);
    // The order of the redirections matters: errors first go to the captured output, then the page
    // itself is thrown away. The other way round, both would be lost.
    ASSERT_EQ(RunProcess({"sh", "-c", "LC_ALL=C.UTF-8 man --warnings -l \"$0\" 2>&1 >/dev/null",
                          file},
                         warnings),
              0);
}

TEST(ManualPage, TextThatLooksLikeRoffIsShownAsItIs) {
    if (!HaveMan()) GTEST_SKIP() << "man and groff are not installed (scripts/install-deps --tests)";
    // In roff a dot or quote at the start of a line begins a request and a backslash begins an
    // escape. Without escaping, these texts would vanish, change the font or start a new section
    // instead of being shown.
    const ManualPage page = {
        "Tool-2",
        "does one thing",
        {"Tool-2 -x\"value\" FILE...", "Tool-2 --help"},
        {"First paragraph with a backslash C:\\dir\\n and a minus -1.",
         ".SH this line starts with a dot\n'and this one with a quote\n\\fB no font change"},
        {{"-x", "value", "sets x", "More about x.", "required", "-x\"value\""},
         {"--help", "", "shows the help", "", ""}},
        {{"An example:", "Tool-2 -x\"1\" a.txt"}},
        {"A note.", ".TH not a title"},
        {{"0", "done"}, {"2", "refused"}},
        {{"$XDG_STATE_HOME/tool.log", "the log"}},
        {"Other(1)"},
    };
    TestSupport::TempDir dir;
    const std::string file = dir / "Tool-2.1";
    TestSupport::WriteFile(file, Tresora::ManualRoff(page, "Tool 1.0"));
    CString text, warnings;
    ShowPage(file, text, warnings);
    EXPECT_EQ(warnings, "");
    // The title line shows the name in capitals while the name section keeps its case, and the
    // word "required" from the option's fifth field appears in parentheses after its description.
    for (const char* shown :
         {"TOOL-2(1)", "Tool-2 - does one thing", "Tool-2 -x\"value\" FILE...",
          "C:\\dir\\n and a minus -1.", ".SH this line starts with a dot",
          "'and this one with a quote", "\\fB no font change", "-x\"value\"",
          "sets x (required)", "More about x.", "--help", "EXIT STATUS", "refused",
          "$XDG_STATE_HOME/tool.log", "Tool-2 -x\"1\" a.txt", ".TH not a title", "Other(1)",
          "Tool 1.0"})
        EXPECT_NE(text.find(shown), CString::npos) << shown << "\n" << text;
}

TEST(ManualPage, UsageAndHelpTextShareTheSynopsis) {
    // The sections left empty here must add no heading or blank block to the help text.
    const ManualPage page = {"Tool", "does one thing", {"Tool --a", "Tool --b NAME"}, {},
                             {{"--b", "NAME", "uses NAME", "", ""}}, {}, {}, {}, {}, {}};
    // The second synopsis line is indented by seven spaces, the width of "usage: ", so that the
    // two commands line up. The help text below opens with this same block.
    EXPECT_EQ(Tresora::ManualUsage(page), "usage: Tool --a\n       Tool --b NAME\n");
    EXPECT_EQ(Tresora::ManualHelpText(page),
              "usage: Tool --a\n       Tool --b NAME\nTool: does one thing\n\nOptions:\n"
              "  --b NAME              uses NAME\n");
}

}  // namespace

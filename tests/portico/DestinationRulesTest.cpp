// The destination dialogs' rules: finished paths, names, folders, layout and pre-fill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "portico/DestinationModel.h"
#include "tests/support/TempDir.h"

using namespace Tresora::UI;

namespace {

// An extension is added unless the name already ends in it, whatever the case: report.ZIP stays as
// it is for Zip, while report.zip becomes report.zip.run for Sfx because its extension is a
// different one. Without a name the result is the folder with its closing slash.
TEST(DestinationRules, FinishedPathsPerDialog) {
    struct {
        DestinationKind kind;
        const char* name;
        const char* expected;
    } const cases[] = {
        {DestinationKind::Zip, "report", "/x/out/report.zip"},
        {DestinationKind::Email, "report", "/x/out/report.run"},
        {DestinationKind::Sfx, "report", "/x/out/report.run"},
        {DestinationKind::SendTo, "", "/x/out/"},
        {DestinationKind::Zip, "report.zip", "/x/out/report.zip"},
        {DestinationKind::Zip, "report.ZIP", "/x/out/report.ZIP"},
        {DestinationKind::Sfx, "report.zip", "/x/out/report.zip.run"},
    };
    for (const auto& c : cases) {
        const DestinationTexts texts = DestinationTextsFor(c.kind, 0, 0);
        // Whether a dialog has a name field depends on its kind alone, as the layout test below
        // checks, so the password flag and mode passed here do not matter.
        const bool hasName = DestinationLayoutFor(c.kind, true, 0).hasFileName;
        // Both spellings of the folder must give the same path: a missing slash is added and an
        // existing one is not doubled.
        for (const char* folder : {"/x/out", "/x/out/"})
            EXPECT_EQ(FinishDestination(folder, c.name, hasName, texts.extension), c.expected)
                << folder << " " << c.name;
    }
    EXPECT_EQ(BrowsedFolder("/x/out"), "/x/out/");
    EXPECT_EQ(BrowsedFolder("/x/out/"), "/x/out/");
}

TEST(DestinationRules, NamesAndFolders) {
    for (const char* good : {"my report-1", "a_b.c", "X"}) EXPECT_TRUE(IsValidDestinationName(good));
    // Each of these breaks the rule in its own way: a plus sign, a slash, no characters at all, a
    // letter outside ASCII, a line break and a backslash.
    for (const char* bad : {"a+b", "x/y", "", "\xc3\xa9", "a\nb", "..\\x"})
        EXPECT_FALSE(IsValidDestinationName(bad)) << bad;
    // A long pasted name is judged like a short one, without running out of stack.
    const std::string longName(60000, 'a');
    // The bad character stands once at the very end and once at the very start, so a check that
    // stops early or looks only at the tail gives a wrong answer.
    const struct {
        std::string name;
        bool valid;
    } pasted[] = {{longName, true}, {longName + "+", false}, {"+" + longName, false},
                  {longName + " b-c_d.e", true}};
    // Only the last eight characters are printed, to keep 60000 out of a failure message. Every
    // name here is longer than that, so the subtraction cannot wrap.
    for (const auto& p : pasted)
        EXPECT_EQ(IsValidDestinationName(p.name), p.valid) << p.name.substr(p.name.size() - 8);
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "file", "x");
    EXPECT_TRUE(CheckDestination(dir.path(), "report", true, ".zip").ok);
    // A plain file, a missing path, a relative path and an empty one are all refused alike. The
    // name is valid each time, so the location alone causes the refusal and gets the focus.
    for (const std::string& location : {dir / "file", dir / "missing", std::string("out"), std::string()}) {
        const DestinationCheck r = CheckDestination(location, "report", true, ".zip");
        EXPECT_FALSE(r.ok) << location;
        EXPECT_EQ(r.message, "Invaild destination folder");
        EXPECT_EQ(r.focus, DestinationField::Location);
    }
    const DestinationCheck name = CheckDestination(dir.path(), "a+b", true, ".zip");
    EXPECT_EQ(name.message, "Invalid filename");
    EXPECT_EQ(name.focus, DestinationField::FileName);
    EXPECT_TRUE(CheckDestination(dir.path(), "", false, "").ok);  // send-to asks no name

    // A name fits the folder's limit (pathconf's, 255 bytes here) with the extension it gets,
    // and a longer one is refused in the dialog, not later by the file system.
    const long limit = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when it has no limit to report. Stopping here keeps the subtractions below
    // from wrapping to a huge size_t.
    ASSERT_GT(limit, 4);
    struct Length { std::string name; std::string_view extension; bool ok; };
    // With a limit of 255, 251 letters and ".zip" make exactly 255 and pass, while 252 make 256
    // and fail. The third name also has 255 characters but already carries its extension, so
    // nothing is added and it passes.
    for (const Length& l : {Length{std::string(size_t(limit) - 4, 'a'), ".zip", true},
                            Length{std::string(size_t(limit) - 3, 'a'), ".zip", false},
                            Length{std::string(size_t(limit) - 4, 'a') + ".zip", ".zip", true},
                            Length{std::string(60000, 'a'), ".run", false}}) {
        const DestinationCheck r = CheckDestination(dir.path(), l.name, true, l.extension);
        EXPECT_EQ(r.ok, l.ok) << l.name.size();
        if (r.ok) continue;
        EXPECT_EQ(r.message, "The file name is too long: a name in this folder can have at most " +
                                 std::to_string(limit) + " characters, the extension included.");
        EXPECT_EQ(r.focus, DestinationField::FileName);
        // What the check refuses, the file system would have refused too.
        const std::string path = FinishDestination(dir.path(), l.name, true, l.extension);
        // The open is expected to fail, so there is no descriptor to close and no file is left in
        // the folder.
        EXPECT_EQ(::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600), -1);
        EXPECT_EQ(errno, ENAMETOOLONG);
    }
}

TEST(DestinationRules, LayoutByAskPasswordAndMode) {
    for (DestinationKind kind : {DestinationKind::Email, DestinationKind::Sfx, DestinationKind::Zip,
                                 DestinationKind::SendTo}) {
        const bool named = kind != DestinationKind::SendTo;
        // Without a password part, the mode must change nothing: both password options stay off
        // and only the name field depends on the kind.
        for (int mode : {0, 1, 2, 4, 6, 9, 11}) {
            const DestinationLayout off = DestinationLayoutFor(kind, false, mode);
            EXPECT_FALSE(off.passwordPart);
            EXPECT_FALSE(off.confirmation);
            EXPECT_FALSE(off.random);
            EXPECT_EQ(off.hasFileName, named);
            const DestinationLayout on = DestinationLayoutFor(kind, true, mode);
            EXPECT_TRUE(on.passwordPart);
            EXPECT_EQ(on.confirmation, mode != 1) << mode;
            // The random option is missing only for SendTo in mode 1. The other kinds keep it in
            // mode 1, although they lose the confirmation there.
            EXPECT_EQ(on.random, !(kind == DestinationKind::SendTo && mode == 1)) << mode;
        }
    }
    EXPECT_STREQ(DestinationTextsFor(DestinationKind::SendTo, 1, 0).header,
                 "Send Decrypted copies of your files to another location.");
    EXPECT_EQ(DestinationTextsFor(DestinationKind::SendTo, 0, 0).helpTopic, 0);
    EXPECT_EQ(DestinationTextsFor(DestinationKind::SendTo, 1, 0).headerBitmap, 1043);
    EXPECT_EQ(DestinationTextsFor(DestinationKind::Zip, 4, 0).headerBitmap, 10155);
    // The third argument matters too: for the same kind and mode, changing it from 0 to 1 selects
    // another header bitmap.
    EXPECT_EQ(DestinationTextsFor(DestinationKind::Zip, 4, 1).headerBitmap, 1053);
    EXPECT_STREQ(DestinationTextsFor(DestinationKind::Email, 6, 0).okText, "Cr&eate");
    EXPECT_STREQ(DestinationTextsFor(DestinationKind::Zip, 4, 0).okText, "C&reate");
}

TEST(DestinationRules, PrefillTruthTableAndStartingFolder) {
    // The first two flags must both be set, and then either the third flag or a non-zero number is
    // enough. Each refusal below lacks exactly one of these conditions.
    EXPECT_FALSE(ShouldPrefillDestination(false, true, true, 1));
    EXPECT_FALSE(ShouldPrefillDestination(true, false, true, 1));
    EXPECT_FALSE(ShouldPrefillDestination(true, true, false, 0));
    EXPECT_TRUE(ShouldPrefillDestination(true, true, true, 0));
    EXPECT_TRUE(ShouldPrefillDestination(true, true, false, 1));
    // The boundary lies between two and three characters: "/x" is too short to be shown and "/xy"
    // is not.
    EXPECT_FALSE(ShowsInitialFolder("/x"));
    EXPECT_TRUE(ShowsInitialFolder("/xy"));
}

}  // namespace

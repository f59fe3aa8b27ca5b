// The main frame's one command table: which ids are enabled for a state of the view, and what
// each id asks of the view.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "platform/Prompt.h"
#include "app/shell/CommandIds.h"
#include "app/shell/CommandTable.h"
#include "tests/app/shell/RecordingView.h"

using namespace Tresora::Shell;

namespace {

// Commands are run through CommandTable::Main() between two recorders, a RecordingView and this
// frame, and the text of the calls that come out is compared with lists. Enabling works on a
// ViewSnapshot taken from the view, which goes to Update together with the frame; execution takes
// a Context holding pointers to both. The id lists are translated with CommandId on the way in,
// and the largest test translates rows back to them. The getters answer from plain fields and
// leave no entry in calls, so only actions show up there. Each test builds its own recorders, so
// nothing carries over between tests.
struct RecordingFrame : FrameActions {
    int look = 217;
    bool statusBar = true;
    std::vector<std::string> calls;
    void ApplyLook(int id) override { calls.push_back("ApplyLook(" + std::to_string(id) + ")"); }
    int GetLook() const override { return look; }
    void ToggleStatusBar() override { calls.push_back("ToggleStatusBar"); }
    bool IsStatusBarVisible() const override { return statusBar; }
    void OpenRecentFile(int i) override { calls.push_back("OpenRecentFile(" + std::to_string(i) + ")"); }
    void ClearRecentFiles() override { calls.push_back("ClearRecentFiles"); }
    void ShowCloudProviders() override { calls.push_back("ShowCloudProviders"); }
    // Index of the provider that reports no folder. The commands ask for 0 to 3, so -1 matches
    // none of them and provider 2, for example, answers "/cloud2".
    int missingCloud = -1;
    CString GetCloudFolder(int p) override {
        return p == missingCloud ? CString() : "/cloud" + std::to_string(p);
    }
    void SetPaneZoom(int z) override { calls.push_back("SetPaneZoom(" + std::to_string(z) + ")"); }
    void StoreZoom(int z) override { calls.push_back("StoreZoom(" + std::to_string(z) + ")"); }
    void ShowSecurityOptions() override { calls.push_back("ShowSecurityOptions"); }
    void ShowAbout() override { calls.push_back("ShowAbout"); }
    void ShowHelpTopic(int t) override { calls.push_back("ShowHelpTopic(" + std::to_string(t) + ")"); }
    void OpenLicence() override { calls.push_back("OpenLicence"); }
    void CheckForUpdates() override { calls.push_back("CheckForUpdates"); }
    void OpenLatestVersionPage() override { calls.push_back("OpenLatestVersionPage"); }
};

// The historical ids that a state enables, among those whose rule looks at the view.
std::set<int> Enabled(const RecordingView& view, const std::vector<int>& ids) {
    RecordingFrame frame;
    ViewSnapshot s = ViewSnapshot::Take(&view);
    // Holds the ids as the caller wrote them, not their CommandId values, so the result compares
    // directly with the sets below.
    std::set<int> on;
    for (int id : ids)
        if (CommandTable::Main().Update(CommandId(id), s, frame).enabled) on.insert(id);
    return on;
}

// The ids asked about in the state tests. An id missing here is never reported as enabled, so a
// new rule on the view's state goes unnoticed until its id is added.
const std::vector<int> kRuled = {305, 307, 308, 356, 309, 353, 310, 354, 311, 355, 313, 358,
                                 363, 364, 32092, 32901, 57349, 32786, 60200, 60201, 60153,
                                 57354, 57376, 60155, 60156, 359, 32796, 57384, 32789, 32790,
                                 60170, 60171, 60174, 60175};
// These need a selection in the file list and keep it as their measure even while the notes panel
// is shown.
const std::set<int> kFileSelectionIds = {307, 356, 353, 354, 355, 358, 364, 32901, 57349, 57354};
// These follow the selection of whichever list is shown, files or notes. 309 here and 353 above
// run the same operation, yet with a file selected and no note in a shown notes panel only 353
// stays enabled.
const std::set<int> kShownSelectionIds = {308, 309, 310, 311, 313, 363, 32092, 32786, 60200,
                                          60201, 57384};

std::set<int> Union(std::initializer_list<std::set<int>> sets) {
    std::set<int> all;
    for (const auto& s : sets) all.insert(s.begin(), s.end());
    return all;
}

// One view is changed step by step, so each expectation also depends on the fields set before it:
// the single selected file is still there in the notes cases. Comparing whole sets makes the test
// fail for an id wrongly enabled as well as for one missing.
TEST(CommandTable, EnabledIdsFollowTheViewsState) {
    RecordingView v;
    EXPECT_EQ(Enabled(v, kRuled), (std::set<int>{32790, 60174}));  // empty library, icon view

    // Two library files selected, library not empty.
    v.selected = 2;
    // 32790 belongs to an empty library and 32789 to one with content, so this line swaps one for
    // the other.
    v.empty = false;
    EXPECT_EQ(Enabled(v, kRuled),
              Union({kFileSelectionIds, kShownSelectionIds, {32789, 60174}}));

    // Exactly one, encrypted: the name, properties and location commands join.
    v.selected = 1;
    v.encrypted = true;
    EXPECT_EQ(Enabled(v, kRuled), Union({kFileSelectionIds, kShownSelectionIds,
                                          {32789, 60174, 60153, 60155, 60156, 359, 32796}}));
    // 60153 needs both a single selection and an encrypted file; the selection is still 1 here, so
    // only the encryption decides.
    v.encrypted = false;
    EXPECT_EQ(Enabled(v, kRuled).count(60153), 0u);

    // Notes panel shown with no note selected: the shown-list commands go, the file-list ones
    // stay; details mode enables "Icon view" instead.
    v.notesShown = true;
    // Mode 0 is what 60174 sets, so that command gives way to 60175, which sets mode 1.
    v.notesMode = 0;
    EXPECT_EQ(Enabled(v, kRuled),
              Union({kFileSelectionIds, {32789, 60175, 60155, 60156, 359}}));
    // 32796 was lost when the panel appeared and returns with one note selected, so it looks at
    // the shown list. 60155, 60156 and 359 stay on through both steps because they look at the one
    // selected file.
    v.notesSelected = 1;
    EXPECT_EQ(Enabled(v, kRuled),
              Union({kFileSelectionIds, kShownSelectionIds,
                     {32789, 60175, 60155, 60156, 359, 32796, 60170, 60171}}));
    // Editing takes exactly one note, deleting any number from one up.
    v.notesSelected = 3;
    EXPECT_EQ(Enabled(v, kRuled).count(60170), 0u);
    EXPECT_EQ(Enabled(v, kRuled).count(60171), 1u);

    // Modified library and open files.
    RecordingView m;
    // A fresh view, so the library is empty again and 32790 is back. The modified library brings
    // 305 and the open file 57376, neither needing a selection.
    m.modified = true;
    m.openFiles = 1;
    EXPECT_EQ(Enabled(m, kRuled), (std::set<int>{305, 57376, 32790, 60174}));
}

// encryptedAsked counts how often the snapshot asks the view about encryption. Four selected items
// ask nothing and one item asks once, so the total ends at 1.
TEST(CommandTable, TheFileIsReadOnlyWhenOneItemIsSelected) {
    RecordingView v;
    v.selected = 4;
    ViewSnapshot::Take(&v);
    EXPECT_EQ(v.encryptedAsked, 0);
    v.selected = 1;
    ViewSnapshot::Take(&v);
    EXPECT_EQ(v.encryptedAsked, 1);
}

TEST(CommandTable, WithoutAViewNothingNeedingItIsEnabledOrRun) {
    RecordingFrame frame;
    ViewSnapshot none = ViewSnapshot::Take(nullptr);
    for (int id : kRuled) EXPECT_FALSE(CommandTable::Main().Update(CommandId(id), none, frame).enabled) << id;
    CommandTable::Context c{nullptr, &frame};
    // Each row runs with a null view, so a command that used the view without checking it would
    // crash here.
    for (const auto& row : CommandTable::Main().Rows()) CommandTable::Main().Execute(row.id, c, 1);
    EXPECT_NE(std::find(frame.calls.begin(), frame.calls.end(), "ShowAbout"), frame.calls.end());
    // 60154 acts on both view and frame. Without a view its frame half must stay silent too,
    // although the value 1 was passed.
    EXPECT_EQ(std::count(frame.calls.begin(), frame.calls.end(), "SetPaneZoom(1)"), 0);
}

TEST(CommandTable, EachIdsCallOnTheView) {
    // Calls are compared in order: adding files must come before saving the library. The cloud ids
    // follow no regular pairing, so they can't be computed: provider 2 encrypts with 60160 and
    // decrypts with 60159, while provider 3 encrypts with 60161 and decrypts with 60162.
    const std::map<int, std::vector<std::string>> expected = {
        {303, {"AddFiles", "SaveLibrary(/lib/Tresora2Professional.t2L)"}},
        {32791, {"AddFiles", "SaveLibrary(/lib/Tresora2Professional.t2L)"}},
        {304, {"AddFolder", "SaveLibrary(/lib/Tresora2Professional.t2L)"}},
        {305, {"SaveLibrary(/lib/Tresora2Professional.t2L)"}},
        {307, {"RemoveSelectedFiles"}}, {308, {"RemoveSelectedFiles"}}, {356, {"RemoveSelectedFiles"}},
        {309, {"RunOperation(0,1,,0)"}}, {353, {"RunOperation(0,1,,0)"}},
        {310, {"RunOperation(1,1,,0)"}}, {354, {"RunOperation(1,1,,0)"}},
        {311, {"ShredSelectedFiles"}}, {355, {"ShredSelectedFiles"}},
        {313, {"CreateSelfExtractor"}}, {358, {"CreateSelfExtractor"}},
        {363, {"RunOperation(4,1,,0)"}}, {364, {"RunOperation(4,1,,0)"}},
        {32092, {"EmailSelectedFiles"}}, {32901, {"EmailSelectedFiles"}},
        {57349, {"RunOperation(5,1,,0)"}}, {32900, {"ChangeLibraryPassword"}},
        {32786, {"RunOperation(3,0,,0)"}},
        {57381, {"EncryptToFolder()"}}, {57380, {"DecryptToFolder()"}},
        {60158, {"EncryptToFolder(/cloud0/)"}}, {60165, {"EncryptToFolder(/cloud1/)"}},
        {60160, {"EncryptToFolder(/cloud2/)"}}, {60161, {"EncryptToFolder(/cloud3/)"}},
        {60157, {"DecryptToFolder(/cloud0/)"}}, {60164, {"DecryptToFolder(/cloud1/)"}},
        {60159, {"DecryptToFolder(/cloud2/)"}}, {60162, {"DecryptToFolder(/cloud3/)"}},
        {60153, {"ShowOriginalFilename"}}, {57354, {"OpenSelectedFile"}},
        {57376, {"ShowOpenFiles"}}, {60155, {"ShowShellProperties"}},
        {60156, {"OpenFileLocation"}}, {359, {"ShowFileProperties"}},
        {57383, {"SelectAllShown(1)"}}, {57384, {"SelectAllShown(0)"}},
        {60145, {"ShowImportDialog()"}}, {60148, {"ShowBackupDialog"}},
        {60152, {"ShowRestoreDialog"}}, {60167, {"ShowNotesPanel(1)"}},
        {60173, {"ShowNotesPanel(0)"}}, {60172, {"AddNote"}}, {60170, {"EditSelectedNote"}},
        {60171, {"DeleteSelectedNotes"}}, {60174, {"SetNotesViewMode(0)"}},
        {60175, {"SetNotesViewMode(1)"}}, {60177, {"ShowSecureNotesOptions"}},
        {57378, {"LockLibrary"}}, {57386, {"ShowTimeoutSettings"}},
        {57387, {"ShowPasswordSettings"}}, {60176, {"ShowRandomPassword"}},
        {32788, {"CancelOperation"}}, {60154, {"SetZoom(-3)"}},
    };
    // A recent file's index is its distance from 57616, so 57619 gives 3. 60154 stands in both
    // maps because it sets the zoom on the view and on the frame.
    const std::map<int, std::vector<std::string>> frameCalls = {
        {210, {"ApplyLook(210)"}}, {218, {"ApplyLook(218)"}}, {289, {"ToggleStatusBar"}},
        {57616, {"OpenRecentFile(0)"}}, {57619, {"OpenRecentFile(3)"}},
        {57346, {"ClearRecentFiles"}}, {60166, {"ShowCloudProviders"}},
        {57373, {"ShowSecurityOptions"}}, {327, {"ShowAbout"}}, {57664, {"ShowAbout"}},
        {60149, {"ShowHelpTopic(7)"}}, {60150, {"ShowHelpTopic(13)"}},
        {57670, {"ShowHelpTopic(12)"}}, {322, {"OpenLicence"}}, {60151, {"CheckForUpdates"}},
        {326, {"OpenLatestVersionPage"}}, {32792, {"OpenLatestVersionPage"}},
        {60154, {"SetPaneZoom(-3)", "StoreZoom(-3)"}},
    };
    std::set<int> covered;
    for (const auto& row : CommandTable::Main().Rows()) {
        RecordingView v;
        RecordingFrame f;
        CommandTable::Context c{&v, &f};
        // The value -3 reaches only the zoom command; the others must produce their listed
        // arguments regardless of it.
        ASSERT_TRUE(CommandTable::Main().Execute(row.id, c, -3));
        // Finds the listed id whose CommandId equals this row's id; a row that matches none keeps
        // its own number. The last match wins, so two ids of one map sharing a row would leave the
        // smaller uncovered and fail the check after the loop.
        int original = row.id;
        for (const auto& [id, calls] : expected)
            if (CommandId(id) == row.id) original = id;
        for (const auto& [id, calls] : frameCalls)
            if (CommandId(id) == row.id) original = id;
        auto e = expected.find(original);
        // A row absent from the map must leave the view untouched. Frame calls are compared only
        // for the rows listed in frameCalls.
        EXPECT_EQ(v.calls, e == expected.end() ? std::vector<std::string>{} : e->second) << original;
        auto fc = frameCalls.find(original);
        if (fc != frameCalls.end()) {
            EXPECT_EQ(f.calls, fc->second) << original;
        }
        covered.insert(original);
    }
    // Without this, a listed id that has no row would simply never be compared.
    for (const auto& [id, calls] : expected) EXPECT_TRUE(covered.count(id)) << id;
    for (const auto& [id, calls] : frameCalls) EXPECT_TRUE(covered.count(id)) << id;
    // Rows without a control are in the table too.
    for (int id : {289, 57346, 57616, 57631, 306, 312, 32789, 32790, 32796})
        EXPECT_TRUE(CommandTable::Main().Contains(CommandId(id))) << id;
    // Recent files occupy 57616 to 57631, sixteen places, so 57632 is one past the end. An id
    // without a row gives false, and the empty context doesn't matter.
    CommandTable::Context none;
    EXPECT_FALSE(CommandTable::Main().Execute(CommandId(57632), none, 0));
}

// The marks come from the frame, so a default snapshot is enough. Exactly one of the nine looks
// may be checked, here 215.
TEST(CommandTable, LookAndStatusBarMarks) {
    RecordingFrame f;
    f.look = 215;
    ViewSnapshot s;
    for (int id = 210; id <= 218; ++id)
        EXPECT_EQ(CommandTable::Main().Update(id, s, f).checked, id == 215) << id;
    EXPECT_TRUE(CommandTable::Main().Update(289, s, f).checked);
    f.statusBar = false;
    EXPECT_FALSE(CommandTable::Main().Update(289, s, f).checked);
}

// Stands for any command that fails partway; 57378 is the one that reaches LockLibrary.
struct ThrowingView : RecordingView {
    void LockLibrary() override { throw std::runtime_error("disk gone"); }
};

TEST(CommandTable, AnEscapingExceptionBecomesAMessage) {
    auto prompt = std::make_shared<Tresora::Platform::ScriptedPrompt>();
    Tresora::Platform::ScopedPrompt scoped(prompt);
    ThrowingView v;
    RecordingFrame f;
    CommandTable::Context c{&v, &f};
    // The result is true although the command threw: it tells that the id has a row, not that the
    // work succeeded. The failure goes to the user through the scoped prompt, carrying the
    // exception's text.
    EXPECT_TRUE(CommandTable::Main().Execute(CommandId(57378), c));
    ASSERT_EQ(prompt->Count(), 1u);
    EXPECT_NE(prompt->Requests()[0].text.find("disk gone"), std::string::npos);
}

}  // namespace

// A provider whose client is no longer found has no folder: its commands send nothing, never
// to a destination of "/" alone.
TEST(CommandTable, ACloudProviderNotFoundIsNoDestination) {
    // The encrypting and the decrypting command of provider 0. A found folder gets a slash
    // appended, "/cloud0" becoming "/cloud0/", so the empty answer has to be caught before that
    // step.
    for (int id : {60158, 60157}) {
        RecordingView v;
        RecordingFrame f;
        f.missingCloud = 0;
        CommandTable::Context c{&v, &f};
        CommandTable::Main().Execute(CommandId(id), c, 0);
        EXPECT_TRUE(v.calls.empty()) << id << ": " << (v.calls.empty() ? "" : v.calls[0]);
    }
}

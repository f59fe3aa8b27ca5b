/*
 * Maps each command id to a rule, which says whether the command is enabled and checked, and an
 * action, which carries it out on the view or the frame. The rows are built once, on the first
 * call of CommandTable::Main, and found by id afterwards. Update judges a rule from a ViewSnapshot
 * taken beforehand, so one reading of the view can serve many ids. Execute finds the same row but
 * runs its action without asking the rule. An empty rule means enabled; an empty action means
 * handled with nothing to do.
 */
#include "app/shell/CommandTable.h"

#include <exception>

#include "platform/Prompt.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ShellConstants.h"

namespace Tresora::Shell {

// Copies the view's answers at one moment, so a new snapshot is needed after the selection or
// library changes. The counts and the panel flag must be filled before ShownSelected() is called,
// since it has only the snapshot's own members to work from. A null view leaves the defaults.
ViewSnapshot ViewSnapshot::Take(const MainView* view) {
    ViewSnapshot s;
    if (!view) return s;
    s.hasView = true;
    s.fileSelected = view->GetSelectedCount();
    s.notesSelected = view->GetNotesSelectedCount();
    s.notesPanelShown = view->IsNotesPanelShown();
    s.libraryModified = view->IsLibraryModified();
    s.libraryEmpty = view->IsLibraryEmpty();
    s.openFiles = view->GetOpenFileCount();
    s.notesViewMode = view->GetNotesViewMode();
    // Reads the file: only when the rule that needs it can hold.
    if (s.ShownSelected() == 1) s.firstSelectedEncrypted = view->IsSelectedFileEncrypted();
    return s;
}

namespace {

using Rule = CommandTable::Rule;
using Action = CommandTable::Action;
using Context = CommandTable::Context;

// Enabled as given and not checked. Rows that show a check mark build their CommandState
// themselves.
CommandState On(bool enabled) { return CommandState{enabled, false}; }

// hasView is tested first, so a test does not run on the defaults of a snapshot without a view,
// where kLibraryEmpty or kNotesNotIcons might hold by accident. The parameter is a plain function
// pointer, so the tests cannot capture anything.
Rule When(bool (*test)(const ViewSnapshot&)) {
    return [test](const ViewSnapshot& s, const FrameActions&) { return On(s.hasView && test(s)); };
}
const Rule kAlways = [](const ViewSnapshot&, const FrameActions&) { return On(true); };
// The kFile rules count selected files, the kShown rules ask ShownSelected(). Ids that share one
// action, such as 307 and 308, can therefore be enabled at different times.
const Rule kFileSelection = When([](const ViewSnapshot& s) { return s.fileSelected > 0; });
const Rule kShownSelection = When([](const ViewSnapshot& s) { return s.ShownSelected() > 0; });
const Rule kFileOne = When([](const ViewSnapshot& s) { return s.fileSelected == 1; });
const Rule kShownOne = When([](const ViewSnapshot& s) { return s.ShownSelected() == 1; });
// Take fills firstSelectedEncrypted only when ShownSelected() is 1, the same condition as here, so
// the two must change together.
const Rule kOriginalName = When(
    [](const ViewSnapshot& s) { return s.ShownSelected() == 1 && s.firstSelectedEncrypted; });
const Rule kModified = When([](const ViewSnapshot& s) { return s.libraryModified; });
const Rule kOpenFiles = When([](const ViewSnapshot& s) { return s.openFiles > 0; });
const Rule kNotesSelection = When([](const ViewSnapshot& s) { return s.notesSelected > 0; });
const Rule kNotesOne = When([](const ViewSnapshot& s) { return s.notesSelected == 1; });
const Rule kNotesIcons = When([](const ViewSnapshot& s) { return s.notesViewMode == 1; });
const Rule kNotesNotIcons = When([](const ViewSnapshot& s) { return s.notesViewMode != 1; });
const Rule kLibraryNotEmpty = When([](const ViewSnapshot& s) { return !s.libraryEmpty; });
const Rule kLibraryEmpty = When([](const ViewSnapshot& s) { return s.libraryEmpty; });
const Rule kNone;  // enabled, no test

// An action on the view; nothing while there is none.
template <typename F>
Action OnView(F f) {
    return [f](Context& c, int argument) {
        if (c.view) f(*c.view, c, argument);
    };
}
// The same guard for the frame. f receives no Context, so an action that needs both view and
// frame, such as ToCloud, is written against Context directly.
template <typename F>
Action OnFrame(F f) {
    return [f](Context& c, int argument) {
        if (c.frame) f(*c.frame, argument);
    };
}

// kind and selectedOnly are captured by value because the action lives on in the table after this
// call has returned.
Action Operation(int kind, bool selectedOnly) {
    return OnView([kind, selectedOnly](MainView& v, Context&, int) {
        v.RunOperation(kind, selectedOnly, CString(), false);
    });
}

// The add method returns nothing, so the library is saved after every call, even when no file was
// added.
Action AddThenSave(void (MainView::*add)()) {
    return OnView([add](MainView& v, Context&, int) {
        (v.*add)();
        v.SaveLibrary(v.GetLibraryPath());
    });
}

Action ToCloud(bool encrypt, int provider) {
    return [encrypt, provider](Context& c, int) {
        if (!c.view || !c.frame) return;
        // Asked for when the command runs, not when the table is built, so the answer is current.
        CString folder = c.frame->GetCloudFolder(provider);
        // A provider no longer found has no folder: never a destination made of "/" alone.
        if (folder.empty()) return;
        // A folder D:/Sync is passed on as D:/Sync/.
        folder += "/";
        if (encrypt)
            c.view->EncryptToFolder(folder);
        else
            c.view->DecryptToFolder(folder);
    };
}

using Rows = std::vector<CommandTable::Row>;

// The rows of the original command ids, each added with its rule and action.
struct RowAdder {
    Rows& rows;
    void operator()(int original, Rule rule, Action action) const {
        // The row stores the moved id: 57349 is kept as 27349, while 303 stays 303. A new id must
        // not land on a number already taken, because Find returns the first match.
        rows.push_back({CommandId(original), std::move(rule), std::move(action)});
    }
};

// The window's looks and status bar, and the commands on the library's files.
void AddFileRows(Rows& rows) {
    const RowAdder add{rows};
    // An empty function, which Execute treats as handled without calling it.
    auto nothing = Action();

    // Each pass captures its own look by value, giving nine rows for 210 to 218. Only the row
    // whose number equals the frame's GetLook() is checked.
    for (int look = 210; look <= 218; ++look)
        add(look,
            [look](const ViewSnapshot&, const FrameActions& f) {
                return CommandState{true, f.GetLook() == look};
            },
            OnFrame([look](FrameActions& f, int) { f.ApplyLook(look); }));
    add(289,
        [](const ViewSnapshot&, const FrameActions& f) {
            return CommandState{true, f.IsStatusBarVisible()};
        },
        OnFrame([](FrameActions& f, int) { f.ToggleStatusBar(); }));
    add(303, kNone, AddThenSave(&MainView::AddFiles));
    add(32791, kNone, AddThenSave(&MainView::AddFiles));
    add(304, kNone, AddThenSave(&MainView::AddFolder));
    add(305, kModified,
        OnView([](MainView& v, Context&, int) { v.SaveLibrary(v.GetLibraryPath()); }));
    add(306, kNone, nothing);
    add(312, kNone, nothing);
    // One action copied into three rows: 307 and 356 follow the file selection, 308 the shown
    // selection.
    auto remove = OnView([](MainView& v, Context&, int) { v.RemoveSelectedFiles(); });
    add(307, kFileSelection, remove);
    add(308, kShownSelection, remove);
    add(356, kFileSelection, remove);
    add(309, kShownSelection, Operation(OpEncrypt, true));
    add(353, kFileSelection, Operation(OpEncrypt, true));
    add(310, kShownSelection, Operation(OpDecrypt, true));
    add(354, kFileSelection, Operation(OpDecrypt, true));
    auto shred = OnView([](MainView& v, Context&, int) { v.ShredSelectedFiles(); });
    add(311, kShownSelection, shred);
    add(355, kFileSelection, shred);
    auto sfx = OnView([](MainView& v, Context&, int) { v.CreateSelfExtractor(); });
    add(313, kShownSelection, sfx);
    add(358, kFileSelection, sfx);
    add(363, kShownSelection, Operation(OpZip, true));
    add(364, kFileSelection, Operation(OpZip, true));
    auto email = OnView([](MainView& v, Context&, int) { v.EmailSelectedFiles(); });
    add(32092, kShownSelection, email);
    add(32901, kFileSelection, email);
    add(57349, kFileSelection, Operation(OpChangePassword, true));
    add(32900, kAlways, OnView([](MainView& v, Context&, int) { v.ChangeLibraryPassword(); }));
    add(32786, kShownSelection, Operation(OpTest, false));
    add(57381, kNone, OnView([](MainView& v, Context&, int) { v.EncryptToFolder(CString()); }));
    add(57380, kNone, OnView([](MainView& v, Context&, int) { v.DecryptToFolder(CString()); }));
    // The two arrays run in parallel: the index is the provider number passed to GetCloudFolder,
    // so 60160 encrypts to provider 2 and 60159 decrypts to it. Reordering only one array would
    // split such a pair.
    const int encryptIds[4] = {60158, 60165, 60160, 60161};
    const int decryptIds[4] = {60157, 60164, 60159, 60162};
    for (int p = 0; p < 4; ++p) {
        add(encryptIds[p], kNone, ToCloud(true, p));
        add(decryptIds[p], kNone, ToCloud(false, p));
    }
}

// The menus, the selection's views and dialogs, and the recent files.
void AddViewRows(Rows& rows) {
    const RowAdder add{rows};
    auto nothing = Action();

    // Rows without an action still matter: without them Update would report these ids as disabled.
    add(60200, kShownSelection, nothing);
    add(60201, kShownSelection, nothing);
    add(kSendMenuId, kShownSelection, nothing);
    add(60153, kOriginalName, OnView([](MainView& v, Context&, int) { v.ShowOriginalFilename(); }));
    add(57354, kFileSelection, OnView([](MainView& v, Context&, int) { v.OpenSelectedFile(); }));
    add(57376, kOpenFiles, OnView([](MainView& v, Context&, int) { v.ShowOpenFiles(); }));
    add(60155, kFileOne, OnView([](MainView& v, Context&, int) { v.ShowShellProperties(); }));
    add(60156, kFileOne, OnView([](MainView& v, Context&, int) { v.OpenFileLocation(); }));
    add(359, kFileOne, OnView([](MainView& v, Context&, int) { v.ShowFileProperties(); }));
    add(32796, kShownOne, nothing);
    add(57383, kAlways, OnView([](MainView& v, Context&, int) { v.SelectAllShown(true); }));
    add(57384, kShownSelection, OnView([](MainView& v, Context&, int) { v.SelectAllShown(false); }));
    // Opposite rules on one flag: with a view exactly one of the two ids is enabled, without a
    // view neither.
    add(32789, kLibraryNotEmpty, nothing);
    add(32790, kLibraryEmpty, nothing);
    add(60145, kNone, OnView([](MainView& v, Context&, int) { v.ShowImportDialog(CString()); }));
    add(60148, kNone, OnView([](MainView& v, Context&, int) { v.ShowBackupDialog(); }));
    add(60152, kNone, OnView([](MainView& v, Context&, int) { v.ShowRestoreDialog(); }));
    // Sixteen consecutive ids, 57616 to 57631; the offset from the first is the zero-based index
    // given to OpenRecentFile.
    for (int i = 0; i < 16; ++i)
        add(57616 + i, kNone, OnFrame([i](FrameActions& f, int) { f.OpenRecentFile(i); }));
    add(57346, kNone, OnFrame([](FrameActions& f, int) { f.ClearRecentFiles(); }));
}

// Cloud, notes, settings, zoom and help.
void AddFrameRows(Rows& rows) {
    const RowAdder add{rows};
    auto nothing = Action();

    add(60166, kAlways, OnFrame([](FrameActions& f, int) { f.ShowCloudProviders(); }));
    add(kShareMenuId, kAlways, nothing);
    add(60167, kAlways, OnView([](MainView& v, Context&, int) { v.ShowNotesPanel(true); }));
    add(60173, kAlways, OnView([](MainView& v, Context&, int) { v.ShowNotesPanel(false); }));
    add(60172, kAlways, OnView([](MainView& v, Context&, int) { v.AddNote(); }));
    add(60170, kNotesOne, OnView([](MainView& v, Context&, int) { v.EditSelectedNote(); }));
    add(60171, kNotesSelection, OnView([](MainView& v, Context&, int) { v.DeleteSelectedNotes(); }));
    // Each command is enabled only while it would change something: 60174 sets mode 0 and needs
    // mode 1, 60175 sets mode 1 and needs another mode.
    add(60174, kNotesIcons, OnView([](MainView& v, Context&, int) { v.SetNotesViewMode(0); }));
    add(60175, kNotesNotIcons, OnView([](MainView& v, Context&, int) { v.SetNotesViewMode(1); }));
    add(60177, kAlways, OnView([](MainView& v, Context&, int) { v.ShowSecureNotesOptions(); }));
    add(57378, kAlways, OnView([](MainView& v, Context&, int) { v.LockLibrary(); }));
    add(57373, kAlways, OnFrame([](FrameActions& f, int) { f.ShowSecurityOptions(); }));
    add(57386, kNone, OnView([](MainView& v, Context&, int) { v.ShowTimeoutSettings(); }));
    add(57387, kNone, OnView([](MainView& v, Context&, int) { v.ShowPasswordSettings(); }));
    add(60176, kAlways, OnView([](MainView& v, Context&, int) { v.ShowRandomPassword(); }));
    add(32788, kAlways, OnView([](MainView& v, Context&, int) { v.CancelOperation(); }));
    // The one action that uses the argument given to Execute. It needs both view and frame, and
    // checks them first so that the zoom is not changed in one and left alone in the other.
    add(60154, kAlways, [](Context& c, int zoom) {
        if (!c.view || !c.frame) return;
        c.frame->SetPaneZoom(zoom);
        c.view->SetZoom(zoom);
        c.frame->StoreZoom(zoom);
    });
    for (int menu : {60203, 60204, 1015, 60163}) add(menu, kAlways, nothing);
    add(327, kNone, OnFrame([](FrameActions& f, int) { f.ShowAbout(); }));
    add(57664, kNone, OnFrame([](FrameActions& f, int) { f.ShowAbout(); }));
    add(60149, kNone, OnFrame([](FrameActions& f, int) { f.ShowHelpTopic(7); }));
    add(60150, kNone, OnFrame([](FrameActions& f, int) { f.ShowHelpTopic(13); }));
    add(57670, kNone, OnFrame([](FrameActions& f, int) { f.ShowHelpTopic(12); }));
    add(322, kNone, OnFrame([](FrameActions& f, int) { f.OpenLicence(); }));
    add(60151, kNone, OnFrame([](FrameActions& f, int) { f.CheckForUpdates(); }));
    add(326, kNone, OnFrame([](FrameActions& f, int) { f.OpenLatestVersionPage(); }));
    add(32792, kNone, OnFrame([](FrameActions& f, int) { f.OpenLatestVersionPage(); }));
}

Rows BuildRows() {
    Rows rows;
    AddFileRows(rows);
    AddViewRows(rows);
    AddFrameRows(rows);
    return rows;
}

}  // namespace

const CommandTable& CommandTable::Main() {
    // Built on the first call, and only once even if threads race for it. The rows copy the rules
    // defined above at namespace level, so Main must not be called from another file's static
    // initialisation, when those may still be empty.
    static const CommandTable table = [] {
        CommandTable t;
        t.m_rows = BuildRows();
        return t;
    }();
    return table;
}

// Expects an id already passed through CommandId: 27349 finds the row added as 57349, while 57349
// itself finds nothing. The pointer is valid as long as the rows do not change.
const CommandTable::Row* CommandTable::Find(int id) const {
    for (const Row& row : m_rows)
        if (row.id == id) return &row;
    return nullptr;
}

CommandState CommandTable::Update(int id, const ViewSnapshot& view,
                                  const FrameActions& frame) const {
    const Row* row = Find(id);
    // An unknown id is disabled, whereas a known id without a rule is enabled.
    if (!row) return CommandState{false, false};
    if (!row->rule) return CommandState{true, false};
    return row->rule(view, frame);
}

// The result says whether the id has a row, not whether the command succeeded: an action that
// throws still gives true after its message.
bool CommandTable::Execute(int id, Context& context, int argument) const {
    const Row* row = Find(id);
    if (!row) return false;
    if (!row->action) return true;
    // Exceptions stop here instead of passing into the caller. The std::exception handler comes
    // first because it can add the error's text; the second takes whatever else is thrown.
    try {
        row->action(context, argument);
    } catch (const std::exception& e) {
        Tresora::Platform::ShowPrompt(CString("An error occured: ") + e.what(), ProductTitle,
                                      Tresora::Platform::PromptIcon::Error);
    } catch (...) {
        Tresora::Platform::ShowPrompt("An error occured", ProductTitle,
                                      Tresora::Platform::PromptIcon::Error);
    }
    return true;
}

}  // namespace Tresora::Shell

// The note dialog and the notes list, driven as a person would, under a virtual display.
#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <filesystem>

#include "app/notes/RtfDocument.h"
#include "app/notes/ui/RTFControl.h"
#include "app/notes/ui/RichTextAdapter.h"
#include "app/notes/ui/SecureNoteDlg.h"
#include "app/notes/ui/SecureNotesListDlg.h"
#include "app/notes/ui/SecureNotesLocationDlg.h"
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include "core/settings/RegistrySettings.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/SmallControls.h"
#include "platform/Prompt.h"
#include "tests/app/notes/NotesTestSupport.h"
#include "tests/support/ui/GuiTest.h"
#include "tests/support/TempDir.h"

namespace {

using namespace NotesTest;
using Tresora::SecureNotesStore;
using Tresora::UI::SecureNoteDlg;
using Tresora::UI::SecureNotesListDlg;

// Drives the note windows by sending them click, menu and key events, then reads the controls, the
// store and the files back. The fixture gives each test a fresh folder, account and store, and a
// scripted prompt that records the messages shown and gives the answers queued for it. Windows are
// shown without a modal loop, so a test goes on at once and reads the outcome from the return
// code. The settings are shared by the whole process, so a test first sets those it depends on.
// The tests go from the note dialog and its editor to the list, the folder choice and the moving
// of the store.
struct NotesGuiTest : ::testing::Test {
    TestSupport::TempDir dir;
    TestAccount account;
    // Built from account, which therefore has to be declared above it: members are constructed in
    // the order of declaration and destroyed in reverse.
    SecureNotesStore store{account};
    std::shared_ptr<Tresora::Platform::ScriptedPrompt> prompt =
        std::make_shared<Tresora::Platform::ScriptedPrompt>();
    // Comes after prompt, because it is given the filled pointer; it also ends before prompt is
    // released.
    Tresora::Platform::ScopedPrompt scope{prompt};
    void SetUp() override {
        // The folder is set before the store opens, and the saved file is later looked for in this
        // same folder.
        UseFolder(dir.path());
        store.Open();
    }
};

// Gives UTF-8 bytes, so a control's text can be compared with a plain literal and prints readably
// when a check fails.
std::string Text(const wxString& s) { return s.utf8_string(); }

TEST_F(NotesGuiTest, NewAndEditCaptionsAndSaving) {
    {
        // No note id is passed, which makes this a new note: hence the Save and Cancel captions.
        // The block destroys the dialog before the store is examined.
        SecureNoteDlg dlg(nullptr, store);
        dlg.Show();
        EXPECT_EQ(Text(dlg.GetTitle()), "Secure Note");
        EXPECT_EQ(Text(dlg.GetSaveButton()->GetLabel()), "&Save");
        EXPECT_EQ(Text(dlg.GetCancelButton()->GetLabel()), "&Cancel");
        EXPECT_EQ(dlg.GetCategoryCombo()->GetSelection(), 4);
        // An empty title is refused, the dialog stays.
        TestSupport::ClickButton(dlg.GetSaveButton());
        // An assertion and not an expectation, since the next check indexes the first request and
        // needs one to be there.
        ASSERT_EQ(prompt->Count(), 1u);
        EXPECT_EQ(prompt->Requests()[0].text, "Please enter a valid title");
        EXPECT_TRUE(dlg.IsShown());
        EXPECT_TRUE(store.allNotes.empty());

        dlg.GetTitleBox()->SetValue("Bank");
        dlg.GetCategoryCombo()->SetSelection(1);
        dlg.GetEditor()->WriteText("pin 1234");
        // The check further down expects bold on the words already written, so they are selected
        // before the command is sent.
        dlg.GetEditor()->SelectAll();
        wxCommandEvent bold(wxEVT_MENU, SecureNoteDlg::CmdBold);
        dlg.GetEventHandler()->ProcessEvent(bold);
        TestSupport::ClickButton(dlg.GetSaveButton());
        EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);
    }
    ASSERT_EQ(store.allNotes.size(), 1u);
    // Shares the object held by the store, so the title check after the cancelled edit would
    // notice a change made in place.
    auto note = store.allNotes[0];
    EXPECT_EQ(note->title, "Bank");
    EXPECT_EQ(note->category, 1);
    // Saving fills two forms of the text: details is plain, while detailsRTF carries the
    // formatting and is parsed below to find the bold run.
    EXPECT_EQ(note->details, "pin 1234");
    Tresora::RtfDocument doc;
    ASSERT_TRUE(Tresora::ReadRtf(note->detailsRTF, doc));
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    ASSERT_FALSE(doc.paragraphs[0].runs.empty());
    EXPECT_TRUE(doc.paragraphs[0].runs[0].format.bold);

    // Editing shows the note, its rich text and other captions; Cancel changes nothing.
    {
        SecureNoteDlg dlg(nullptr, store, note->id);
        dlg.Show();
        EXPECT_EQ(Text(dlg.GetSaveButton()->GetLabel()), "&Update");
        EXPECT_EQ(Text(dlg.GetCancelButton()->GetLabel()), "&Close");
        EXPECT_EQ(Text(dlg.GetTitleBox()->GetValue()), "Bank");
        EXPECT_EQ(dlg.GetCategoryCombo()->GetSelection(), 1);
        EXPECT_EQ(Text(dlg.GetEditor()->GetValue()), "pin 1234");
        // Without a pending change, the unchanged title after Cancel would prove nothing.
        dlg.GetTitleBox()->SetValue("changed");
        TestSupport::ClickButton(dlg.GetCancelButton());
        EXPECT_FALSE(dlg.IsShown());
    }
    EXPECT_EQ(note->title, "Bank");
    // A note that went meanwhile is not brought back.
    SecureNoteDlg dlg(nullptr, store, note->id);
    dlg.Show();
    // The note is removed while its dialog is open. Saving then finds no note with that id, so the
    // dialog ends as cancelled and adds nothing.
    store.allNotes.clear();
    TestSupport::ClickButton(dlg.GetSaveButton());
    EXPECT_EQ(dlg.GetReturnCode(), wxID_CANCEL);
    EXPECT_TRUE(store.allNotes.empty());
}

// The note dialog opens at its first size, which is also the smallest it can be made. Made
// larger, its editor grows both ways, its strip widens, the category keeps to the right edge
// and the buttons to the lower right corner; the next dialog opens at that size.
TEST_F(NotesGuiTest, TheDialogsSizeAndTheControlsThatFollowIt) {
    // Kept outside the blocks because sizes are compared between dialogs that live one after
    // another.
    wxSize first, chosen;
    {
        SecureNoteDlg dlg(nullptr, store);
        first = dlg.GetSize();
        EXPECT_EQ(dlg.GetMinSize(), first);
    }
    {
        SecureNoteDlg dlg(nullptr, store);
        EXPECT_EQ(dlg.GetSize(), first);  // an untouched dialog keeps nothing
        dlg.Show();
        // The opening events are handled first, so that the rectangles measured below are settled
        // ones.
        TestSupport::RunPendingEvents();
        // Asks for less than the minimum in both directions; the size has to stay at first.
        dlg.SetSize(first - wxSize(200, 100));
        EXPECT_EQ(dlg.GetSize(), first);

        // How each control follows a change of the client size: by x, y, width, height.
        struct Follow {
            wxWindow* control;
            int x, y, width, height;  // 1: by the width change, 2: by the height change
        };
        const Follow follows[] = {
            {dlg.GetEditor(), 0, 0, 1, 2},
            {dlg.GetColourStrip(), 0, 0, 1, 0},
            {dlg.GetCategoryCombo(), 1, 0, 0, 0},
            {dlg.FindWindow(SecureNoteDlg::IdCategoryLabel), 1, 0, 0, 0},
            {dlg.GetSaveButton(), 1, 2, 0, 0},
            {dlg.GetCancelButton(), 1, 2, 0, 0},
            {dlg.GetTitleBox(), 0, 0, 0, 0},
        };
        std::vector<wxRect> before;
        // Taken before the resize and in the order of follows, so that index i means the same
        // control in both.
        for (const Follow& f : follows) before.push_back(f.control->GetRect());
        const wxSize client = dlg.GetClientSize();
        // The two growths differ, 90 and 60, so a control that follows the wrong direction ends up
        // with a different rectangle.
        chosen = first + wxSize(90, 60);
        dlg.SetSize(chosen);
        // A window manager may apply the new size later, so events are run until the client area
        // really changes.
        ASSERT_TRUE(TestSupport::RunEventsUntil([&] { return dlg.GetClientSize() != client; }));
        // Measured and not assumed to be 90 by 60, because the size granted can differ from the
        // size asked for.
        const wxSize change = dlg.GetClientSize() - client;
        // Turns a code from the table into pixels. With a change of 90 by 60, the editor's 0, 0,
        // 1, 2 keeps its corner and adds 90 to the width and 60 to the height; the Save button's
        // 1, 2, 0, 0 moves by 90 and 60 and keeps its size.
        const auto by = [&change](int which) {
            return which == 1 ? change.x : which == 2 ? change.y : 0;
        };
        for (size_t i = 0; i < std::size(follows); ++i) {
            const Follow& f = follows[i];
            const wxRect& b = before[i];
            EXPECT_EQ(f.control->GetRect(), wxRect(b.x + by(f.x), b.y + by(f.y),
                                                   b.width + by(f.width), b.height + by(f.height)))
                << "control " << i;
        }
        chosen = dlg.GetSize();
    }
    SecureNoteDlg dlg(nullptr, store);
    EXPECT_EQ(dlg.GetSize(), chosen);
    // The minimum does not follow the remembered size; if it did, a dialog once enlarged could not
    // be made small again.
    EXPECT_EQ(dlg.GetMinSize(), first);
}

TEST_F(NotesGuiTest, CtrlBPicturesAndTab) {
    SecureNoteDlg dlg(nullptr, store);
    dlg.Show();
    wxCommandEvent bold(wxEVT_MENU, SecureNoteDlg::CmdBold);
    // Button 0 shows the bold state: the first command switches it on and the second off again.
    EXPECT_FALSE(dlg.IsButtonOn(0));
    dlg.GetEventHandler()->ProcessEvent(bold);
    EXPECT_TRUE(dlg.IsButtonOn(0));
    dlg.GetEventHandler()->ProcessEvent(bold);
    EXPECT_FALSE(dlg.IsButtonOn(0));
    // The shortcut is in the dialog's accelerator table.
    wxAcceleratorTable* keys = dlg.GetAcceleratorTable();
    // Checked before the loop, which calls through this pointer for each shortcut.
    ASSERT_TRUE(keys && keys->IsOk());
    const struct {
        char key;
        int command;
    } shortcuts[] = {{'B', SecureNoteDlg::CmdBold},   {'I', SecureNoteDlg::CmdItalic},
                     {'U', SecureNoteDlg::CmdUnderline}, {'L', SecureNoteDlg::CmdLeft},
                     {'E', SecureNoteDlg::CmdCentre}, {'R', SecureNoteDlg::CmdRight},
                     {'J', SecureNoteDlg::CmdJustify}, {'F', SecureNoteDlg::CmdFont}};
    // The table is asked directly which command a key gives, so no real key press has to reach the
    // window. Each event is built by hand with a letter and Control held down.
    for (const auto& s : shortcuts) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = s.key;
        key.SetControlDown(true);
        EXPECT_EQ(keys->GetCommand(key), s.command) << s.key;
    }

    Tresora::UI::RTFControl* editor = dlg.GetEditor();
    editor->SetFocus();
    editor->WriteText("ab");
    // Between the two letters, so the tab has to land in the middle: "ab" becomes "a\tb".
    editor->SetInsertionPoint(1);
    wxKeyEvent tab(wxEVT_KEY_DOWN);
    tab.m_keyCode = WXK_TAB;
    editor->GetEventHandler()->ProcessEvent(tab);
    EXPECT_EQ(Text(editor->GetValue()), "a\tb");
    // A change of focus may still be waiting as an event; it has to happen before the focus is
    // looked at.
    TestSupport::RunPendingEvents();
    // Tab must not move the focus to another control. The display is shared by the GUI tests
    // running side by side, so the dialog itself may have lost the focus to another program's
    // window meanwhile (no focus at all here); another control of ours never holds it.
    wxWindow* focus = wxWindow::FindFocus();
    EXPECT_TRUE(focus == editor || focus == nullptr);
    // Ctrl+E centres the selected paragraphs, Ctrl+J justifies them.
    for (auto [command, alignment] : {std::pair{SecureNoteDlg::CmdCentre, wxTEXT_ALIGNMENT_CENTRE},
                                      std::pair{SecureNoteDlg::CmdJustify, wxTEXT_ALIGNMENT_JUSTIFIED}}) {
        editor->SelectAll();
        wxCommandEvent align(wxEVT_MENU, command);
        dlg.GetEventHandler()->ProcessEvent(align);
        wxRichTextAttr attr;
        // Position 1 lies inside the only paragraph, so the style read there carries that
        // paragraph's alignment.
        ASSERT_TRUE(editor->GetStyle(1, attr));
        EXPECT_EQ(attr.GetAlignment(), alignment);
    }
    // The category's colour: "Other" shows the colour of "Legal Document".
    dlg.SetCategoryColour(2);
    // The colour for category 2 is the yardstick; 5 and 11 have to give the same one.
    wxColour legal = dlg.GetColourStrip()->GetBackgroundColour();
    dlg.SetCategoryColour(5);
    EXPECT_EQ(dlg.GetColourStrip()->GetBackgroundColour(), legal);
    dlg.SetCategoryColour(11);
    EXPECT_EQ(dlg.GetColourStrip()->GetBackgroundColour(), legal);
}

// The editor keeps what the rich text holds: effects, face, size, colour, alignment, indents,
// bullets, tabs and line breaks.
TEST_F(NotesGuiTest, EditorKeepsTheRichText) {
    using namespace Tresora;
    RtfDocument d;
    RtfCharFormat all;
    // All four effects go on one run, so losing any of them in the editor makes the final
    // comparison fail.
    all.bold = all.italic = all.underline = all.strike = true;
    all.face = "DejaVu Serif", all.halfPoints = 24, all.hasColour = true, all.colour = 0x2060A0;
    RtfCharFormat italic;
    italic.italic = true;
    RtfParagraphFormat centre, right, justify, bullet;
    centre.alignment = RtfAlignment::Centre;
    right.alignment = RtfAlignment::Right;
    justify.alignment = RtfAlignment::Justify;
    // A hanging indent: the first line starts at 1440 - 720 = 720 and the following lines at 1440.
    bullet.bullet = true, bullet.leftIndent = 1440, bullet.firstIndent = -720;
    // Covers two formats within one paragraph, a tab and a line break within one run, a paragraph
    // without runs, and a bullet.
    d.paragraphs = {{centre, {{"plain ", {}}, {"all", all}}},
                    {right, {{"a\tb\vc", italic}}},
                    {justify, {}},
                    {bullet, {{"item", {}}}}};
    SecureNoteDlg dlg(nullptr, store);
    dlg.Show();
    Tresora::UI::LoadRichText(*dlg.GetEditor(), d);
    RtfDocument back = Tresora::UI::SaveRichText(*dlg.GetEditor());
    // Compares the whole documents and prints both as RTF on failure, which shows what the editor
    // dropped or added.
    EXPECT_TRUE(back == d) << WriteRtf(back) << "\n" << WriteRtf(d);
    // The "\v" inside a run comes out as a newline, and the paragraph without runs as an empty
    // line before "item".
    EXPECT_EQ(back.PlainText(), "plain all\na\tb\nc\n\nitem");
}

TEST_F(NotesGuiTest, ListSearchSortDeleteAndView) {
    store.allNotes = {Note(1, "Bank", 1), Note(2, "alpha mail", 0), Note(3, "Gym", 3),
                      Note(4, "Mail server", 7), Note(5, "Wifi", 9)};
    // Set before the list is made, because a new list takes its view mode from this setting.
    RegistrySettings::Instance().noteview = 0ul;
    wxFrame frame(nullptr, wxID_ANY, "notes");
    // Created with new and given the frame as parent: wxWidgets parents delete their child
    // windows, so nothing here deletes it.
    auto* list = new SecureNotesListDlg(&frame, store);
    frame.Show();
    EXPECT_EQ(list->GetViewMode(), 0);
    EXPECT_EQ(list->GetTable()->GetItemCount(), 5);
    EXPECT_EQ(Text(list->GetCountLabel()->GetLabel()), "All Notes (5)");

    // Searching narrows the rows at every change; nothing found shows its picture.
    list->GetSearchBox()->SetValue("MAIL");
    TestSupport::RunPendingEvents();
    // "MAIL" finds both "alpha mail" and "Mail server", so case does not matter in a search.
    EXPECT_EQ(list->GetTable()->GetItemCount(), 2);
    EXPECT_EQ(Text(list->GetCountLabel()->GetLabel()), "2 of 5 Notes");
    EXPECT_EQ(Text(list->GetTable()->GetItemText(1, 0)), "Mail server");
    // Column 0 holds the title and column 1 the name of the category; category 7 reads "Server".
    EXPECT_EQ(Text(list->GetTable()->GetItemText(1, 1)), "Server");
    list->GetSearchBox()->SetValue("zzz");
    TestSupport::RunPendingEvents();
    EXPECT_EQ(list->EmptyPicture(), 2);
    EXPECT_EQ(Text(list->GetCountLabel()->GetLabel()), "0 of 5 Notes");
    // Back to two hits, so that the sorting and deleting below happen while a search is active.
    list->GetSearchBox()->SetValue("mail");
    TestSupport::RunPendingEvents();

    // Sorting by title: ascending, then descending; the search is made again.
    list->SortNotes(true, 1);
    EXPECT_EQ(Text(list->GetTable()->GetItemText(0, 0)), "Mail server");  // bytes: 'M' < 'a'
    list->SortNotes(false, 1);
    EXPECT_EQ(Text(list->GetTable()->GetItemText(0, 0)), "alpha mail");
    list->SortNotes(true, 2);
    // The store itself is sorted, including the notes the search hides. The 25 characters are the
    // first line (15), the second (9) and the 3 that opens the third, which gives the categories
    // 0, 1, 3 in order.
    EXPECT_EQ(Describe(store.allNotes).substr(0, 25), "2\t0\talpha mail\n1\t1\tBank\n3");

    // Deleting while searching deletes exactly the selected shown note.
    list->GetTable()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Queued before the call, because deleting asks for confirmation and needs its answer at once.
    prompt->Queue(Tresora::Platform::PromptAnswer::Yes);
    list->DeleteSelectedNotes();
    EXPECT_EQ(store.FindNote(4), nullptr);
    EXPECT_EQ(store.allNotes.size(), 4u);
    EXPECT_EQ(list->GetTable()->GetItemCount(), 1);
    EXPECT_EQ(Text(list->GetTable()->GetItemText(0, 0)), "alpha mail");
    EXPECT_TRUE(std::filesystem::exists(dir / "T2_SecureNotes.t2n.t2p"));  // saved

    // The search button shows all notes again; icons are kept in the setting.
    TestSupport::ClickButton(list->GetSearchButton());
    EXPECT_EQ(list->GetTable()->GetItemCount(), 4);
    list->SetViewMode(1, true);
    EXPECT_EQ((unsigned long)RegistrySettings::Instance().noteview, 1ul);
    EXPECT_EQ(list->GetIcons()->GetItemCount(), 4);
    // This second list is told no mode, so showing icons proves that it read the setting.
    auto* again = new SecureNotesListDlg(&frame, store);
    EXPECT_EQ(again->GetViewMode(), 1);

    // An empty store shows its picture.
    store.allNotes.clear();
    // The store was emptied without the list taking part, so the list has to be told to read it
    // again.
    list->Refresh();
    EXPECT_EQ(list->EmptyPicture(), 1);
    EXPECT_EQ(Text(list->GetCountLabel()->GetLabel()), "All Notes (0)");
    frame.Destroy();
}

TEST_F(NotesGuiTest, EditingAFoundNoteEditsThatNote) {
    store.allNotes = {Note(1, "one"), Note(2, "two"), Note(3, "three")};
    wxFrame frame(nullptr, wxID_ANY, "notes");
    auto* list = new SecureNotesListDlg(&frame, store);
    // The view mode is a kept setting that another test may have left at icons, and the selection
    // below is made in the table.
    list->SetViewMode(0, true);
    frame.Show();
    std::vector<int32_t> edited;
    // Replaces the function that runs the note dialog, so that editing returns at once instead of
    // opening a window. It notes the id it is given and changes that note.
    auto previous = SecureNotesListDlg::SetNoteDialogRunner(
        [&](wxWindow*, SecureNotesStore& s, bool editing, int32_t id) {
            EXPECT_TRUE(editing);
            edited.push_back(id);
            s.FindNote(id)->title = "edited";
            return int(wxID_OK);
        });
    list->GetSearchBox()->SetValue("thr");
    TestSupport::RunPendingEvents();
    // Only "three" contains "thr", so row 0 is the note with id 3, while the store's first note
    // has id 1.
    list->GetTable()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->EditSelectedNote();
    EXPECT_EQ(edited, std::vector<int32_t>{3});
    EXPECT_EQ(store.FindNote(3)->title, "edited");
    // The runner is static and this one refers to local variables of the test, so it must not stay
    // installed after they are gone.
    SecureNotesListDlg::SetNoteDialogRunner(previous);
    frame.Destroy();
}

TEST_F(NotesGuiTest, LocationDialogChoosesTheFolder) {
    using Tresora::UI::SecureNotesLocationDlg;
    // With "-" as the location, the first mode box is ticked and the folder and file controls are
    // disabled.
    RegistrySettings::Instance().noteloc = "-";
    account.folder = dir / "account";
    SecureNotesLocationDlg dlg(nullptr, account);
    dlg.Show();
    EXPECT_EQ(Text(dlg.GetTitle()), "Secure Notes");
    EXPECT_TRUE(dlg.GetModeBox(0)->GetValue());
    EXPECT_FALSE(dlg.GetFolderBox()->IsEnabled());
    EXPECT_FALSE(dlg.GetFileButton()->IsEnabled());
    dlg.GetModeBox(1)->SetValue(true);
    // SetValue changes the tick without sending an event, so the click's event is made and
    // delivered by hand for the dialog to react.
    wxCommandEvent check(wxEVT_CHECKBOX, dlg.GetModeBox(1)->GetId());
    check.SetEventObject(dlg.GetModeBox(1));
    dlg.GetModeBox(1)->GetEventHandler()->ProcessEvent(check);
    EXPECT_FALSE(dlg.GetModeBox(0)->GetValue());
    EXPECT_TRUE(dlg.GetFolderBox()->IsEnabled());
    EXPECT_FALSE(dlg.GetFileBox()->IsEnabled());

    // This folder is never created, so OK is refused, the dialog stays open and the setting keeps
    // its old value.
    dlg.GetFolderBox()->SetValue(wxString::FromUTF8((dir / "missing").c_str()));
    TestSupport::ClickButton(dlg.GetOkButton());
    ASSERT_EQ(prompt->Count(), 1u);
    EXPECT_EQ(prompt->Requests()[0].text, "Invalid destination folder");
    EXPECT_TRUE(dlg.IsShown());
    EXPECT_EQ(RegistrySettings::Instance().GetNoteLocation(), "-");
    {
        // Answers the folder chooser with the temporary folder until the block ends, and records
        // the title it was opened with.
        TestSupport::ScopedFolderPicker picker(dir.path());
        TestSupport::ClickButton(dlg.GetFolderButton());
        ASSERT_EQ(picker.Calls().size(), 1u);
        EXPECT_EQ(picker.Calls()[0].title, "Choose your Secure Note destination folder");
    }
    TestSupport::ClickButton(dlg.GetOkButton());
    EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);
    // The picker was given the path without a closing slash; the setting holds it with one.
    EXPECT_EQ(RegistrySettings::Instance().GetNoteLocation(), dir.path() + "/");
}

TEST_F(NotesGuiTest, OptionsDialogMovesTheStore) {
    using Tresora::UI::SecureNotesOptions;
    store.allNotes = {Note(1, "kept")};
    // Written to disk first, so that there is a file to move.
    ASSERT_TRUE(store.Save());
    std::filesystem::create_directories(dir / "Moved");
    SecureNotesOptions dlg(nullptr, store);
    dlg.Show();
    EXPECT_EQ(Text(dlg.GetLocationBox()->GetValue()), dir.path() + "/");
    EXPECT_TRUE(dlg.GetMoveButton()->GetValue());
    TestSupport::ClickButton(dlg.GetOkButton());  // the same folder
    ASSERT_EQ(prompt->Count(), 1u);
    EXPECT_EQ(prompt->Requests()[0].text, "Please enter a new location for your Secure Notes file");
    dlg.GetLocationBox()->SetValue(wxString::FromUTF8((dir / "Moved").c_str()));
    TestSupport::ClickButton(dlg.GetOkButton());
    EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);
    // Both places are checked, because a mere copy would leave the old file behind.
    EXPECT_TRUE(std::filesystem::exists(dir / "Moved/T2_SecureNotes.t2n.t2p"));
    EXPECT_FALSE(std::filesystem::exists(dir / "T2_SecureNotes.t2n.t2p"));
    EXPECT_EQ(Describe(store.allNotes), "1\t4\tkept\n");
}

}  // namespace

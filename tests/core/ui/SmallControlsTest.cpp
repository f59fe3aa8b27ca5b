// The small controls the main program's dialogs share: the resizable dialog, the link that
// reports its click to its owner, and the static text with its own colours.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "core/settings/CRegValueBase.h"
#include "core/settings/ProfileKey.h"
#include "core/ui/SmallControls.h"
#include "platform/ScopeGuard.h"
#include "platform/SettingsStore.h"
#include "tests/support/ui/GuiTest.h"

namespace {

using Tresora::Platform::ScopeGuard;

// The kept size of the resizable dialogs' profile section.
CRegDWORD SizeValue(const char* entry) {
    // A value that is not in the store reads as 0, which the first check on CX below relies on
    // after the sizes are forgotten.
    return CRegDWORD(ProfileSectionKey("1ef") + "\\" + entry, 0, 1);
}
unsigned long StoredSize(const char* entry) { return SizeValue(entry).read(); }
void ForgetSize() {
    for (const char* entry : {"CX", "CY"}) {
        // The location to delete is taken from the value object itself, so the deletion and
        // StoredSize work on the same key and name.
        const CRegDWORD value = SizeValue(entry);
        Tresora::Platform::SettingsStore::ForCurrentUser().Delete(
            value.GetRoot(), value.GetKeyPath(), value.GetValueName());
    }
}

class TestResizingDialog : public CResizingDialog {
public:
    // The controls are created first because AddAnchor refers to them by id. RestoreSize comes
    // last, when the 400 by 300 layout and its anchors are in place, so a stored size can move the
    // controls along.
    TestResizingDialog() : CResizingDialog(nullptr, "Note", wxSize(400, 300)) {
        text = new wxTextCtrl(this, 1002, "", wxPoint(10, 10), wxSize(200, 100));
        ok = new wxButton(this, 1001, "OK", wxPoint(250, 200), wxSize(80, 30));
        // With 15 the control keeps its top left corner and grows with the dialog; with 3 it keeps
        // its size and moves with the bottom right corner. The rectangle checks below rely on this
        // difference.
        AddAnchor(1002, 15);
        AddAnchor(1001, 3);
        AddAnchor(1234, 15);  // no such control: skipped
        RestoreSize();
    }
    wxTextCtrl* text;
    wxButton* ok;
};

TEST(ResizingDialog, AnchorsSizeMemoryAndMinimum) {
    // The sizes are in the current user's settings, so a value left by an earlier run would change
    // the opening size. The guard clears them again on leaving the test, however it ends.
    ForgetSize();
    const ScopeGuard forget([] { ForgetSize(); });
    {
        // Opened and closed unchanged: nothing is stored.
        auto* d = new TestResizingDialog;
        EXPECT_EQ(d->GetMinSize(), d->GetSize());
        d->Destroy();
        // Destroy only queues a top-level window for deletion, so pending events have to run
        // before the stored size is read.
        TestSupport::RunPendingEvents();
        EXPECT_EQ(StoredSize("CX"), 0u);
    }
    auto* d = new TestResizingDialog;
    d->Show();
    TestSupport::RunPendingEvents();
    const wxRect text = d->text->GetRect(), ok = d->ok->GetRect();
    const wxSize client = d->GetClientSize();
    d->SetSize(d->GetSize() + wxSize(60, 40));
    // The new size may arrive later than SetSize returns, so the test waits until the client area
    // differs from the one measured before.
    TestSupport::RunEventsUntil([&] { return d->GetClientSize() != client; });
    // The change is measured, not taken as 60 by 40, because the window system may grant another
    // size. With a delta of (60, 40), a text of 200 by 100 becomes 260 by 140, and a button at
    // (250, 200) moves to (310, 240).
    const wxSize delta = d->GetClientSize() - client;
    EXPECT_EQ(d->text->GetRect(), wxRect(text.x, text.y, text.width + delta.x, text.height + delta.y));
    EXPECT_EQ(d->ok->GetRect(), wxRect(ok.x + delta.x, ok.y + delta.y, ok.width, ok.height));
    EXPECT_TRUE(d->WasResized());
    // The whole window size is kept, not the client size. It is read before Destroy, after which
    // the pointer must not be used.
    const wxSize stored = d->GetSize();
    d->Destroy();
    TestSupport::RunPendingEvents();
    EXPECT_EQ(StoredSize("CX"), unsigned(stored.x));
    EXPECT_EQ(StoredSize("CY"), unsigned(stored.y));

    auto* next = new TestResizingDialog;
    EXPECT_EQ(next->GetSize(), stored);
    EXPECT_EQ(next->GetProfileSection(), "1ef");
    next->Destroy();
    TestSupport::RunPendingEvents();
}

TEST(Hyperlink, ClickPostsTheCommandToItsOwner) {
    wxDialog owner(nullptr, wxID_ANY, "Logon");
    auto* link = new CHyperlink(&owner, 1050, "I forgot my password");
    link->SetOwner(&owner);
    int got = 0;
    // The handler is bound through the constant while the check below names 768, so a change of
    // the constant's value fails here.
    owner.Bind(wxEVT_MENU, [&](wxCommandEvent& e) { got = e.GetId(); }, kHyperlinkCommandId);
    wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
    link->ProcessWindowEvent(click);
    // The command is posted, not sent, so got stays 0 until the pending events have run.
    TestSupport::RunPendingEvents();
    EXPECT_EQ(got, 768);
}

TEST(ColorStatic, KeepsItsColours) {
    wxDialog owner(nullptr, wxID_ANY, "Note");
    auto* s = new CColorStaticST(&owner, wxID_ANY, "Work");
    s->SetBkColor(wxColour(0x4C, 0x60, 0x00));
    EXPECT_EQ(s->GetBkColor(), wxColour(0x4C, 0x60, 0x00));
    // The colour must also reach the background colour of the wx base window, not just the
    // control's own getter.
    EXPECT_EQ(s->GetBackgroundColour(), wxColour(0x4C, 0x60, 0x00));
}

}  // namespace

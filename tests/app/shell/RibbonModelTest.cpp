// The ribbon's contents per start state, and the busy state of the status bar.
#include <gtest/gtest.h>

#include "app/shell/BusyState.h"
#include "app/shell/CommandIds.h"
#include "app/shell/RibbonModel.h"

using namespace Tresora::Shell;

namespace {

// Lists the top level of a panel only, with 0 for a separator, so one comparison checks ids, order
// and separators together. Entries inside a menu are not listed; FindDeep reaches those.
std::vector<int> Ids(const RibbonPanel& panel) {
    std::vector<int> ids;
    for (const RibbonElement& e : panel.elements)
        ids.push_back(e.kind == RibbonElement::Kind::Separator ? 0 : e.id);
    return ids;
}

// Searches depth first, an element before its own items, and returns the first match. The pointer
// leads into the given vector, so it is good only until the model is changed or destroyed.
const RibbonElement* FindDeep(const std::vector<RibbonElement>& elements, int id) {
    for (const RibbonElement& e : elements) {
        // A separator's id is not compared, so a search cannot return one.
        if (e.kind != RibbonElement::Kind::Separator && e.id == id) return &e;
        if (const RibbonElement* inner = FindDeep(e.items, id)) return inner;
    }
    return nullptr;
}

// Takes the number before CommandId is applied and maps it here. The tests that compare ids
// directly have to call CommandId themselves.
const RibbonElement* FindInPage(const RibbonPage& page, int original) {
    for (const RibbonPanel& p : page.panels)
        if (const RibbonElement* e = FindDeep(p.elements, CommandId(original))) return e;
    return nullptr;
}

TEST(RibbonModel, DefaultStart) {
    RibbonModel m = RibbonModel::Build(RibbonState{});
    // An ASSERT, because the lines below index into the panels and must not run on a shorter list.
    ASSERT_EQ(m.library.panels.size(), 8u);
    EXPECT_EQ(m.library.name, "Library");
    EXPECT_EQ(m.notes.name, "Notes");
    EXPECT_FALSE(m.notesActive);
    for (const RibbonPanel& p : m.library.panels) EXPECT_EQ(p.name, "");
    // The 0 is the separator as Ids writes it, here between the second and third button.
    EXPECT_EQ(Ids(m.library.panels[0]),
              (std::vector<int>{303, 304, 0, CommandId(57383), CommandId(57384), 308}));
    // Single sign-on on: no Change Password, and the library-password tooltip speaks of files.
    EXPECT_EQ(FindInPage(m.library, 57349), nullptr);
    EXPECT_EQ(FindInPage(m.library, 32900)->tooltip,
              "Change the password for all encrypted files and your library password");
    // The menu buttons carry ids of their own; the commands keep theirs.
    EXPECT_EQ(FindInPage(m.library, 309)->kind, RibbonElement::Kind::Button);
    EXPECT_EQ(m.library.panels[1].elements[3].id, kSendMenuId);
    EXPECT_EQ(m.library.panels[2].elements[0].id, CommandId(60166));
    EXPECT_EQ(m.library.panels[2].elements[1].id, kShareMenuId);
    // at() throws on an empty menu, which the test framework reports as a failure, where an index
    // would read past the end.
    EXPECT_EQ(FindInPage(m.library, 310)->items.at(0).id, CommandId(60153));
    EXPECT_EQ(FindInPage(m.library, 60152)  , nullptr);  // in the application menu only
    EXPECT_EQ(m.applicationMenu.at(2).text, "Restore library files ");
    EXPECT_EQ(m.applicationMenu.at(3).id, CommandId(57602));
    EXPECT_EQ(m.applicationButton.tooltip, "Tresora 2 Professional");
    // The default state has no providers, so this menu is empty. MainViewProvidersAndDpi fills the
    // same menu with two entries.
    EXPECT_EQ(FindInPage(m.library, 60200)->items.size(), 0u);
    EXPECT_EQ(m.notes.panels.size(), 5u);
    EXPECT_NE(FindInPage(m.notes, 57378), nullptr);
}

// Turns both defaults round: unitTest adds a ninth panel at the end, and without single sign-on
// the Change Password button closes the operations panel.
TEST(RibbonModel, UnitTestPanelAndChangePasswordButton) {
    RibbonState s;
    s.unitTest = true;
    s.singleSignOn = false;
    RibbonModel m = RibbonModel::Build(s);
    ASSERT_EQ(m.library.panels.size(), 9u);
    EXPECT_EQ(m.library.panels.back().name, "Test");
    EXPECT_EQ(Ids(m.library.panels.back()), (std::vector<int>{CommandId(32786)}));
    // This reference leads into the panels vector. It is used only above the AddNewVersionPanel
    // calls, as growing the vector may move the panels.
    const RibbonPanel& ops = m.library.panels[RibbonModel::kOperationsPanel];
    EXPECT_EQ(ops.elements.back().id, CommandId(57349));
    EXPECT_EQ(ops.elements.back().text, "Change Password");
    EXPECT_EQ(FindInPage(m.library, 32900)->tooltip, "Change your library password");

    EXPECT_FALSE(m.ShowChangePasswordButton(true));  // there already: nothing added
    // The result tells whether the ribbon changed: removing the button gives true, and removing it
    // again gives false because it is already gone.
    EXPECT_TRUE(m.ShowChangePasswordButton(false));
    EXPECT_EQ(FindInPage(m.library, 57349), nullptr);
    EXPECT_FALSE(m.ShowChangePasswordButton(false));
    m.AddNewVersionPanel();
    // A second call adds a second panel, with no check for the first: 9 panels become 11. Calling
    // it just once is up to the caller.
    m.AddNewVersionPanel();
    EXPECT_EQ(m.library.panels.size(), 11u);
    EXPECT_EQ(m.library.panels.back().elements.at(0).text, "New version available");
}

TEST(RibbonModel, MainViewProvidersAndDpi) {
    RibbonState s;
    s.notesView = true;
    // Only positions 0 and 3 are detected. The ones between leave no gap, so the fourth provider
    // becomes items[1] in both menus.
    const bool detected[4] = {true, false, false, true};
    s.providers = RibbonModel::ProviderEntries(detected);
    s.dpiClass = 2;
    RibbonModel m = RibbonModel::Build(s);
    EXPECT_TRUE(m.notesActive);
    const RibbonElement* encryptTo = FindInPage(m.library, 60200);
    const RibbonElement* decryptTo = FindInPage(m.library, 60201);
    ASSERT_EQ(encryptTo->items.size(), 2u);
    EXPECT_EQ(encryptTo->items[0].text, "DropBox");
    EXPECT_EQ(encryptTo->items[0].id, CommandId(60158));
    EXPECT_EQ(encryptTo->items[1].text, "OneDrive");
    EXPECT_EQ(encryptTo->items[1].id, CommandId(60161));
    EXPECT_EQ(decryptTo->items[1].id, CommandId(60162));

    // Classes 1 and 2 share the small size of 20 and differ only in the large one, 40 against 48.
    // The name of the large strip must contain its own size, so a strip of another class is
    // noticed.
    struct Case { int dpi; int small, large; } cases[] = {{0, 16, 32}, {1, 20, 40}, {2, 20, 48}};
    for (const Case& c : cases) {
        RibbonImages i = RibbonImages::ForDpiClass(c.dpi);
        EXPECT_EQ(i.smallSize, c.small);
        EXPECT_EQ(i.largeSize, c.large);
        EXPECT_NE(i.largeStrip.find(std::to_string(c.large)), std::string::npos);
    }
}

// One running sequence on a single object: each block starts from what the block before left
// behind, so steps cannot be moved or dropped freely.
TEST(BusyState, Transitions) {
    BusyState b;
    b.StartBusy("Removing files…");
    EXPECT_TRUE(b.IsInfinite());
    EXPECT_TRUE(b.IsAnimating());
    EXPECT_TRUE(b.IsLabelShown() && b.IsBarShown());
    EXPECT_FALSE(b.IsCancelShown());
    EXPECT_FALSE(b.IsInterfaceEnabled());
    EXPECT_EQ(b.GetRangeUpper(), 500);
    EXPECT_EQ(b.GetLabel(), "Removing files…");
    // Counting from 0, the 500th call reaches 500 and the 501st goes back to 0. The upper bound is
    // thus a value of its own and a full round takes 501 ticks.
    for (int i = 0; i < 501; ++i) b.Tick();
    EXPECT_EQ(b.GetTick(), 0);  // 500 wraps to 0
    b.Tick();
    EXPECT_EQ(b.GetTick(), 1);

    b.StopBusy();
    EXPECT_TRUE(b.IsInfinite());  // kept
    EXPECT_FALSE(b.IsAnimating() || b.IsLabelShown() || b.IsBarShown() || b.IsCancelShown());
    EXPECT_TRUE(b.IsInterfaceEnabled());

    b.ShowProgress(true, false, true);
    EXPECT_FALSE(b.IsInfinite());
    EXPECT_FALSE(b.IsAnimating());
    EXPECT_TRUE(b.IsCancelShown());
    b.ShowProgress(true, false, false);
    EXPECT_FALSE(b.IsCancelShown());
    // The request for a Cancel button counts only while progress is shown. With the first argument
    // false, the button stays hidden although the third is true.
    b.ShowProgress(false, false, true);
    EXPECT_FALSE(b.IsCancelShown() || b.IsBarShown());

    b.StartBusy("x");
    b.ShowProgress(true, true, false);  // does not touch the interface
    EXPECT_FALSE(b.IsInterfaceEnabled());
    // Enabling the interface does not end the animation; the two are separate states. The
    // animation stops below, when the progress is hidden, even though the second argument is still
    // true.
    b.EnableInterface();
    EXPECT_TRUE(b.IsInterfaceEnabled());
    EXPECT_TRUE(b.IsAnimating());
    b.ShowProgress(false, true, false);
    EXPECT_FALSE(b.IsAnimating());
}

}  // namespace

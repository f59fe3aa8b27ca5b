// The provider dialog and the pane's cloud commands under a virtual display, with a Dropbox
// client "installed" in the test's home.
#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "app/cloud/ui/CloudPaneWindow.h"
#include "app/cloud/ui/CloudSelectionDlg.h"
#include "app/library/ui/ProjectView.h"
#include "tests/app/library/ViewFakes.h"
#include "tests/support/ui/GuiTest.h"
#include "tests/app/library/CloudHome.h"

namespace ViewTest {
namespace {

using CloudPaneTest::DropboxHome;
using Picture = CloudSelectionDlg::Picture;
using Item = FolderTreeModel::Item;

// The key under which Dropbox's branch is looked up in the tree, and which the view reports as its
// current folder.
constexpr char kDropboxKey[] = "6FF3993A-A006-4877-AA48-6822A5BB1175";
// Provider indexes, shared by the dialog's buttons and pictures and by the stored settings.
constexpr int kDropBox = 0, kGoogleDrive = 1, kOneDrive = 2, kBusiness = 3;

using TestSupport::SameImage;

// Puts one file at the top of the Dropbox folder and one in a subfolder, then creates the frame.
// The pane is left to OpenPane, so a test that needs only the dialog can do without it.
class CloudWindow : public ViewFixture {
protected:
    CloudWindow() : folder(dir / "Dropbox"), home(folder) {
        MakeFile("Dropbox/top.txt");
        MakeFile("Dropbox/Work/w1.txt");
        window = new wxFrame(nullptr, wxID_ANY, "pane", wxDefaultPosition, wxSize(300, 500));
    }
    ~CloudWindow() override {
        // Destroy() on a frame puts off the deletion, so pending events are run here, while the
        // members that the pane's lambdas reach through this still exist.
        window->Destroy();
        TestSupport::RunPendingEvents();
    }
    void OpenPane() {
        pane = new ProjectView(window, dir.path(), desktop, [this] { return &view; }, &frame,
                               [this](wxWindow* owner, TreePaneController& c, TreePaneHost& h) {
                                   auto made = std::make_unique<CloudPaneWindow>(owner, c, h);
                                   // Ownership goes back to the pane with the return; cloud is
                                   // only a borrowed pointer and must not be used once the pane is
                                   // gone.
                                   cloud = made.get();
                                   return made;
                               });
        window->Show();
        TestSupport::RunPendingEvents();
    }
    // What the pane's cloud timer delivers.
    void Tick() {
        // The timer is never started and only lends its id to the event. ProcessWindowEvent
        // handles the event before it returns, so a test decides exactly when a tick happens.
        wxTimer timer(pane, kCloudTimerId);
        wxTimerEvent event(timer);
        pane->ProcessWindowEvent(event);
    }

    // Must stay above home, which is constructed from it: members are initialised in the order of
    // declaration.
    CString folder;
    DropboxHome home;
    wxFrame* window = nullptr;
    ProjectView* pane = nullptr;
    CloudPaneWindow* cloud = nullptr;  // the pane's
};

TEST_F(CloudWindow, DialogShowsEachProviderAndTogglesOnlyInstalledOnes) {
    // OneDrive is switched on but not installed: shown as not installed, its choice kept.
    SetCloudProviderSetting(kOneDrive, true);
    std::vector<int> topics;
    // The callback records each help topic asked for, so no help window is needed.
    CloudSelectionDlg dlg(window, [&](int topic) { topics.push_back(topic); });
    EXPECT_EQ(dlg.GetTitle(), "Tresora 2 Professional");
    EXPECT_EQ(dlg.FindWindow(IdCloudHeading)->GetLabel(), "Secure your Cloud");
    struct Row {
        int index;
        Picture picture;
        bool enabled, chosen;
    };
    // Dropbox is the one provider with a client in the test's home, so it alone has an enabled
    // button.
    for (const Row& r : {Row{kDropBox, Picture::Off, true, false},
                         Row{kGoogleDrive, Picture::NotInstalled, false, false},
                         Row{kOneDrive, Picture::NotInstalled, false, true},
                         Row{kBusiness, Picture::NotInstalled, false, false}}) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(dlg.ShownPicture(r.index), r.picture);
        EXPECT_EQ(dlg.ProviderButton(r.index)->IsEnabled(), r.enabled);
    }
    EXPECT_FALSE(dlg.dropBox || dlg.googleDrive || dlg.dropBoxBusiness);
    EXPECT_TRUE(dlg.oneDrive);

    // The three pictures of a provider differ, and a button shows its picture.
    const wxSize size = dlg.ProviderButton(kDropBox)->GetBitmap().GetSize();
    // Drawn at the size of the button's own bitmap, so that the images can be compared with it
    // directly.
    const wxBitmap off = CloudSelectionDlg::ProviderPicture(kDropBox, Picture::Off, size);
    const wxBitmap on = CloudSelectionDlg::ProviderPicture(kDropBox, Picture::On, size);
    const wxBitmap none = CloudSelectionDlg::ProviderPicture(kDropBox, Picture::NotInstalled, size);
    EXPECT_FALSE(SameImage(off, on));
    EXPECT_FALSE(SameImage(off, none));
    EXPECT_TRUE(SameImage(dlg.ProviderButton(kDropBox)->GetBitmap(), off));

    // A click switches Dropbox on, a second one back off; help opens topic 14.
    TestSupport::ClickButton(dlg.ProviderButton(kDropBox));
    EXPECT_TRUE(dlg.dropBox);
    EXPECT_EQ(dlg.ShownPicture(kDropBox), Picture::On);
    EXPECT_TRUE(SameImage(dlg.ProviderButton(kDropBox)->GetBitmap(), on));
    TestSupport::ClickButton(dlg.ProviderButton(kDropBox));
    EXPECT_FALSE(dlg.dropBox);
    EXPECT_EQ(dlg.ShownPicture(kDropBox), Picture::Off);
    TestSupport::ClickButton(dlg.FindWindow(IdCloudHelp));
    EXPECT_EQ(topics, std::vector<int>{kCloudHelpTopic});
}

// Clicks the given provider buttons, then OK (or Cancel).
class ClickProviders : public wxExpectModalBase<CloudSelectionDlg> {
public:
    ClickProviders(std::vector<int> clicks, bool ok) : m_clicks(std::move(clicks)), m_ok(ok) {}

protected:
    // Runs in place of the modal loop: the clicks go to the real dialog, and the returned id is
    // what its ShowModal gives the caller. That makes Cancel with a changed choice testable
    // without a user.
    int OnInvoked(CloudSelectionDlg* dlg) const override {
        for (int index : m_clicks) TestSupport::ClickButton(dlg->ProviderButton(index));
        return m_ok ? wxID_OK : wxID_CANCEL;
    }

private:
    std::vector<int> m_clicks;
    bool m_ok;
};

TEST_F(CloudWindow, SwitchingDropboxOnBuildsItsBranchAndANewFileReachesTheLibrary) {
    OpenPane();
    // No provider is switched on yet, so there is nothing to poll.
    EXPECT_FALSE(cloud->TimerRunning());
    wxCommandEvent command(wxEVT_MENU, IdCloudProviders);
    // Cancel changes nothing.
    wxTEST_DIALOG(pane->ProcessWindowEvent(command), ClickProviders({kDropBox}, false));
    EXPECT_FALSE(CloudProviderSettingOn(kDropBox));
    EXPECT_EQ(pane->Controller().Model().FindItemByKey(kDropboxKey), nullptr);

    // OK stores the setting, starts the timer, and adds and selects the branch, all before
    // ProcessWindowEvent returns; the checks below need no extra event run.
    wxTEST_DIALOG(pane->ProcessWindowEvent(command), ClickProviders({kDropBox}, true));
    EXPECT_TRUE(CloudProviderSettingOn(kDropBox));
    EXPECT_TRUE(cloud->TimerRunning());
    Item node = pane->Controller().Model().FindItemByKey(kDropboxKey);
    ASSERT_NE(node, nullptr);
    wxTreeItemId id = pane->Tree()->ItemOf(node);
    ASSERT_TRUE(id.IsOk());
    EXPECT_EQ(pane->Tree()->GetSelection(), id);
    EXPECT_EQ(pane->Tree()->GetChildrenCount(id, false), 1u);  // Work
    EXPECT_EQ(view.CurrentFolderKey(), kDropboxKey);
    // Only top.txt is listed, since w1.txt belongs to the Work subfolder.
    EXPECT_EQ(view.ShownList().size(), 1u);

    // A file put in the folder: the first tick queues it, the tick after the quiet time
    // brings it in.
    uint32_t now = 1000;
    // The lambda reads now by reference, so advancing the variable moves the controller's clock
    // without sleeping. now has to outlive the ticks below.
    cloud->Controller().SetClock([&] { return now; });
    MakeFile("Dropbox/arrived.txt");
    Tick();
    EXPECT_TRUE(cloud->Controller().Manager().changePending);
    // The clock reads 6000, 5000 after the change was queued, which is still too early: the list
    // keeps its one file. At 7000 the next tick brings in the second.
    now += 5000;
    Tick();
    EXPECT_EQ(view.ShownList().size(), 1u);
    now += 1000;
    Tick();
    EXPECT_EQ(view.ShownList().size(), 2u);
    EXPECT_EQ(list.count, 2u);
    // Polling goes on after the update, and the frame is usable again.
    EXPECT_TRUE(cloud->TimerRunning());
    EXPECT_TRUE(frame.enabled);
}

}  // namespace
}  // namespace ViewTest

/*
 * Builds the ribbon as plain data: pages hold panels, panels hold elements, and menus hold further
 * elements. Build puts together the application menu, the Library page and the Notes page from a
 * RibbonState, using the small element makers at the top. Afterwards the model changes in two
 * ways: ShowChangePasswordButton adds or removes one button in the operations panel, and
 * AddNewVersionPanel appends a panel. The first finds its panel by a fixed index, so the order of
 * the Library page's panels matters.
 */
#include "app/shell/RibbonModel.h"

#include "app/shell/CommandIds.h"
#include "app/shell/ShellConstants.h"

namespace Tresora::Shell {

namespace {

using Kind = RibbonElement::Kind;

// id is the historical command number and is mapped by CommandId here. An id that is already
// mapped must not be passed in, as it would be mapped a second time; such callers set the id field
// afterwards.
RibbonElement Button(int id, CString text, int small, int large, CString tooltip = CString()) {
    RibbonElement e;
    e.id = CommandId(id);
    e.text = std::move(text);
    e.smallImage = small;
    e.largeImage = large;
    e.tooltip = std::move(tooltip);
    return e;
}

// Starts from a button, so a menu has a command id of its own that is mapped in the same way, and
// then changes the kind and adds the items.
RibbonElement Menu(int id, CString text, int small, int large, CString tooltip,
                   std::vector<RibbonElement> items) {
    RibbonElement e = Button(id, std::move(text), small, large, std::move(tooltip));
    e.kind = Kind::Menu;
    e.items = std::move(items);
    return e;
}

RibbonElement Separator() {
    RibbonElement e;
    e.kind = Kind::Separator;
    return e;
}

// Separates items inside a menu, whereas Separator stands between the elements of a panel.
// RibbonPanel::Find skips only the latter.
RibbonElement MenuSeparator() {
    RibbonElement e;
    e.kind = Kind::MenuSeparator;
    return e;
}

// Shared by the Library and Notes pages, so that both show the same command with the same text.
RibbonElement LockButton() {
    return Button(57378, "Lock library", -1, 20, "Lock your Tresora 2 Professional library");
}

RibbonElement ChangePasswordButton() {
    return Button(57349, "Change Password", -1, 21,
                  "Change the password of all selected encrypted files");
}

}  // namespace

// Compares with mapped ids, so a historical number has to go through CommandId first. Only the
// panel's own elements are searched, not the items of its menus: 60153 below Decrypt is not found.
// The pointer refers into elements and must not be kept across a change of that list.
const RibbonElement* RibbonPanel::Find(int id) const {
    for (const RibbonElement& e : elements)
        if (e.kind != Kind::Separator && e.id == id) return &e;
    return nullptr;
}

RibbonImages RibbonImages::ForDpiClass(int dpiClass) {
    switch (dpiClass) {
    case 0: return {"ribbon-small-16.png", "ribbon-large-32.png", 16, 32};
    case 1: return {"ribbon-small-20.png", "ribbon-large-40.png", 20, 40};
    // Any class other than 0 and 1 gets the largest images; the small ones stay at 20 pixels, as
    // for class 1.
    default: return {"ribbon-small-20.png", "ribbon-large-48.png", 20, 48};
    }
}

// detected must point to four flags in the order of the table below, which is also the provider
// numbering of FrameActions::GetCloudFolder. The result keeps that order without gaps: with only
// flags 2 and 3 set it holds Google Drive, then OneDrive.
std::vector<CloudProviderEntry> RibbonModel::ProviderEntries(const bool detected[4]) {
    const CloudProviderEntry all[4] = {
        {"DropBox", CommandId(60158), CommandId(60157), 14},
        {"DropBox Business", CommandId(60165), CommandId(60164), 14},
        {"Google Drive", CommandId(60160), CommandId(60159), 15},
        {"OneDrive", CommandId(60161), CommandId(60162), 16},
    };
    std::vector<CloudProviderEntry> found;
    for (int i = 0; i < 4; ++i)
        if (detected[i]) found.push_back(all[i]);
    return found;
}

namespace {

// The Library page's panel of operations on the selected files.
RibbonPanel OperationsPanel() {
    RibbonPanel operations;
    // Made apart from the list because Button takes no items. The element keeps the kind that
    // Button gives it, so it is a button with an item below it and not a Menu.
    RibbonElement decrypt = Button(310, "Decrypt", 3, 7, "Decrypt all selected files");
    decrypt.items = {Button(60153, "View original filename", 0, -1)};
    operations.elements = {
        Button(309, "Encrypt", 2, 6, "Encrypt all selected files"),
        decrypt,
        Separator(),
        Menu(kSendMenuId, "Send", -1, 5,
             "Send an encrypted or decrypted copy of the selected files to another folder",
             {Button(57381, "Encrypted copy to folder", 2, -1),
              Button(57380, "Decrypted copy to folder", 3, -1)}),
        Separator(),
        Button(311, "Shred", -1, 8, "Shred all selected files"),
        Button(313, "Self extractor", -1, 9,
               "Create a self-extracting file that contains all selected files"),
        Menu(60203, "Tools", -1, 31, CString(),
             {Button(363, "Zip archive", -1, 10,
                     "Create a Zip archive that contains all selected files"),
              Button(32092, "Email", -1, 14, "Create an encrypted email attachment"),
              MenuSeparator(),
              Button(60176, "Random Password", -1, 30, "Create a secure random password")}),
    };
    return operations;
}

// The Library page; the Change password button is added by the model.
RibbonPage LibraryPage(const RibbonState& state) {
    RibbonPage library;
    library.name = "Library";
    RibbonPanel files;
    files.elements = {
        Button(303, "Add files", -1, 0, "Add a single file to your project"),
        Button(304, "Add folder", -1, 1,
               "Add the contents of an entire folder to your project.\nNote: When adding "
               "folders to a project, All files and sub-folders contained in underlying "
               "sub-folders will also be added."),
        Separator(),
        Button(57383, "Select all", 6, -1),
        Button(57384, "Clear", 7, -1),
        Button(308, "Remove", 1, -1, "Remove the selected files from your project."),
    };
    RibbonPanel operations = OperationsPanel();
    std::vector<RibbonElement> encryptTo, decryptTo;
    // One pass fills both lists, so the two sub-menus name the providers in the same order.
    // Without providers the sub-menus are still there, but empty.
    for (const CloudProviderEntry& p : state.providers) {
        encryptTo.push_back(Button(-1, p.name, p.smallImage, -1));
        // The provider's ids were mapped in ProviderEntries, so they replace the id that Button
        // derived from -1.
        encryptTo.back().id = p.encryptId;
        decryptTo.push_back(Button(-1, p.name, p.smallImage, -1));
        decryptTo.back().id = p.decryptId;
    }
    RibbonPanel cloud;
    cloud.elements = {
        Button(60166, "Cloud", -1, 22, "Add or remove a cloud provider"),
        Menu(kShareMenuId, "Share", -1, 32,
             "Share your files with Dropbox, OneDrive or Google Drive",
             {Menu(60200, "Encrypt and Send to", 2, -1, CString(), encryptTo),
              Menu(60201, "Decrypt and Send to", 3, -1, CString(), decryptTo)}),
    };
    RibbonPanel notesPanel;
    notesPanel.elements = {Button(60167, "Secure Notes", -1, 26, "Open your secure note editor")};
    RibbonPanel open;
    open.elements = {
        Button(57354, "Open file", -1, 16,
               "Open (and decrypt) the selected file for editing or viewing"),
        Separator(),
        Button(57376, "View open files", 13, -1, "View current open files"),
        Button(60155, "Properties", 11, -1, "View the selected files properties"),
        Button(60156, "Open location", 12, -1,
               "Open the selected files location in the file manager"),
    };
    RibbonPanel lock;
    lock.elements = {LockButton()};
    RibbonPanel options;
    // Single sign-on changes only a tooltip on this page; its effect on the Change Password button
    // is left to Build.
    options.elements = {Menu(
        60204, "Options", -1, 17, CString(),
        {Button(57373, "Security options", 18, -1),
         Button(32900, "Change library password", 5, -1,
                state.singleSignOn ? "Change the password for all encrypted files and your "
                                     "library password"
                                   : "Change your library password"),
         Button(57386, "Timeout interval", 8, -1, "Change the timeout interval"),
         Button(57387, "Password settings", 9, -1)})};
    RibbonPanel help;
    help.elements = {Menu(1015, "Help", 4, 12,
                          "View Tresora 2 Professional help and version information.",
                          {Button(327, "About Tresora 2", 4, -1),
                           Button(60149, "View getting started guide", 10, -1),
                           Button(60150, "View help", 4, -1),
                           Button(322, "View licence agreement", 11, -1),
                           Button(60151, "Check for updates", 5, -1)})};
    // kOperationsPanel must stay the index of operations in this list, because
    // ShowChangePasswordButton relies on it. Panels that come and go are therefore appended at the
    // end, like the test panel below.
    library.panels = {files, operations, cloud, notesPanel, open, lock, options, help};
    if (state.unitTest) {
        RibbonPanel test;
        test.name = "Test";
        test.elements = {Button(32786, "Start", 13, 13,
                                "Run unit tests on all the files within the current project - "
                                "This can take a long time!")};
        library.panels.push_back(test);
    }
    return library;
}

RibbonPage NotesPage() {
    RibbonPage notes;
    notes.name = "Notes";
    RibbonPanel note, view, back, notesLock, settings;
    note.elements = {Button(60172, "Add Note", -1, 23, "Add new Note"),
                     Button(60170, "Edit Note", -1, 25, "Edit selected Note"),
                     Button(60171, "Delete Note", -1, 24, "Delete selected Notes")};
    // Select all and Clear carry the same ids as on the Library page; the view applies them to
    // whichever list is shown.
    view.elements = {Button(60175, "Icon view", -1, 27, "Show large icons"),
                     Button(60174, "Detail view", -1, 28, "Show details"), Separator(),
                     Button(57383, "Select all", 6, -1), Button(57384, "Clear", 7, -1)};
    back.elements = {Button(60173, "Show Library", -1, 29, "Show your Tresora 2 Library")};
    notesLock.elements = {LockButton()};
    settings.elements = {Button(60177, "Settings", -1, 17, "Settings")};
    notes.panels = {note, view, back, notesLock, settings};
    return notes;
}

}  // namespace

RibbonModel RibbonModel::Build(const RibbonState& state) {
    RibbonModel m;
    m.applicationButton = Button(-1, CString(), -1, -1, ProductTitle);
    // The application button stands for no command, so the mapped value is replaced by a plain -1.
    m.applicationButton.id = -1;
    m.applicationMenu = {
        Button(60145, "Import version 3 or 4 project file", 0, -1),
        Button(60148, "Backup Library files", 1, -1),
        Button(60152, "Restore library files ", 3, -1),
        Button(57602, "Exit", 2, -1),
    };
    m.applicationMenuImages = {"appmenu-16.png", "appmenu-32.png", 16, 32};
    m.images = RibbonImages::ForDpiClass(state.dpiClass);

    m.library = LibraryPage(state);
    // Has to follow the assignment of library: before it there are no panels to index, and the
    // assignment would discard the added button. With single sign-on the button is left out.
    if (!state.singleSignOn) m.ShowChangePasswordButton(true);
    m.notes = NotesPage();
    m.notesActive = state.notesView;
    return m;
}

// The result tells whether the panel changed. Starting without the button, show = true appends it
// and gives true, and a second such call finds it and gives false; show = false then removes it
// and gives true.
bool RibbonModel::ShowChangePasswordButton(bool show) {
    RibbonPanel& panel = library.panels[kOperationsPanel];
    const int id = CommandId(57349);
    for (auto it = panel.elements.begin(); it != panel.elements.end(); ++it) {
        // A separator has no command, so its id is not compared.
        if (it->kind == Kind::Separator || it->id != id) continue;
        if (show) return false;
        // Erasing invalidates the iterator, so the method returns at once instead of going on with
        // the loop.
        panel.elements.erase(it);
        return true;
    }
    if (!show) return false;
    // The button goes to the end of the panel, after Tools, also when it was removed and is shown
    // again.
    panel.elements.push_back(ChangePasswordButton());
    return true;
}

// Does not look for an existing panel, so each call adds another one; call it once per model.
// Being appended last, the panel leaves the index of the operations panel unchanged.
void RibbonModel::AddNewVersionPanel() {
    RibbonPanel panel;
    panel.elements = {Button(326, "New version available", -1, 13,
                             "A new version of Tresora 2 Professional is now available")};
    library.panels.push_back(panel);
}

}  // namespace Tresora::Shell

#pragma once
// What the main frame's ribbon holds for a given start: the application button and its menu,
// the "Library" and "Notes" pages with their panels and buttons (ids, texts, images,
// tooltips), which page is active and which image set fits the screen. The frame draws the
// ribbon from it; a test reads it without a display.
#include <vector>

#include "platform/CString.h"

namespace Tresora::Shell {

struct RibbonElement {
    enum class Kind {
        Button,         // a button; with items, a split button (click runs id, arrow drops)
        Menu,           // a button that only drops down its items
        Separator,      // a gap between groups of a panel
        MenuSeparator,  // a line between the items of a menu
    };
    Kind kind = Kind::Button;
    int id = -1;  // as the controls carry it (CommandId of the historical number)
    CString text;
    int smallImage = -1;
    int largeImage = -1;
    CString tooltip;
    std::vector<RibbonElement> items;
};

struct RibbonPanel {
    CString name;
    std::vector<RibbonElement> elements;
    const RibbonElement* Find(int id) const;
};

struct RibbonPage {
    CString name;
    std::vector<RibbonPanel> panels;
};

// The embedded picture strips of a DPI class and the size of one picture in each.
struct RibbonImages {
    CString smallStrip;
    CString largeStrip;
    int smallSize = 16;
    int largeSize = 32;
    static RibbonImages ForDpiClass(int dpiClass);
};

// A cloud provider found on this machine: its entries in "Encrypt and Send to" and
// "Decrypt and Send to".
struct CloudProviderEntry {
    CString name;
    int encryptId;
    int decryptId;
    int smallImage;
};

struct RibbonState {
    bool unitTest = false;      // started with "-UnitTest"
    bool singleSignOn = true;   // the setting "singleSignOn" is not 0
    bool notesView = false;     // the setting "mainview" is 1
    int dpiClass = 0;
    std::vector<CloudProviderEntry> providers;
};

class RibbonModel {
public:
    static RibbonModel Build(const RibbonState& state);

    // The providers' entries, in their fixed order, of those detected (DropBox, DropBox
    // Business, Google Drive, OneDrive).
    static std::vector<CloudProviderEntry> ProviderEntries(const bool detected[4]);

    // Adds (show) or removes the "Change Password" button of the operations panel; false
    // when nothing changed.
    bool ShowChangePasswordButton(bool show);
    // Appends a panel with the "New version available" button to the Library page.
    void AddNewVersionPanel();

    RibbonElement applicationButton;
    std::vector<RibbonElement> applicationMenu;
    RibbonImages applicationMenuImages;
    RibbonPage library;
    RibbonPage notes;
    bool notesActive = false;  // the Notes page is the active one
    RibbonImages images;

    static constexpr int kOperationsPanel = 1;  // in library.panels
};

}  // namespace Tresora::Shell

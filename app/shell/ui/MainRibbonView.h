#pragma once
// The main window's ribbon view: the application button at the left and the ribbon bar drawn
// from the ribbon model (a Library and a Notes page, a button bar per panel), with the
// application menu, the drop-down menus, the buttons' enabled state and the look's colours.
// Its clicks reach the frame as ribbon and menu events.
#include <wx/panel.h>

#include <functional>
#include <vector>

#include "app/shell/RibbonModel.h"
#include "platform/CString.h"

class wxBitmapButton;
class wxMenu;
class wxRibbonBar;
class wxRibbonButtonBar;
class wxRibbonPage;

namespace Tresora::UI {

class MainRibbonView : public wxPanel {
public:
    // The id of the application button (and of its Alt+F shortcut).
    static constexpr int kAppButtonId = 395;

    // In the colours of look (an application look, 210-218); laid out by LayOut.
    MainRibbonView(wxWindow* parent, const Tresora::Shell::RibbonState& state, int look);

    wxRibbonBar* Bar() const { return m_ribbon; }
    wxRibbonPage* LibraryPage() const { return m_libraryPage; }
    wxRibbonPage* NotesPage() const { return m_notesPage; }
    const Tresora::Shell::RibbonModel& Model() const { return m_model; }

    // The application menu, at the application button.
    void ShowApplicationMenu();
    wxMenu* MakeApplicationMenu() const;
    // The element with id on a page or in the application menu, or null.
    const Tresora::Shell::RibbonElement* FindElement(int id) const;
    wxMenu* MakeMenu(const std::vector<Tresora::Shell::RibbonElement>& items) const;
    void ShowChangePasswordButton(bool show);
    void ShowNewVersionButton();
    // Enables each button as enabled(id) says; only the buttons whose state changes redraw.
    void UpdateButtons(const std::function<bool(int id)>& enabled);
    // Makes the page with that label the active one: its index, or -1 when there is none.
    int ActivatePage(const CString& label);
    // Lays the ribbon out at the size the view has and gives the view the height the ribbon
    // asks for: once the window the view is in has its size, and after a change of the pages.
    void LayOut();
    // Draws the ribbon in the colours of an application look (210-218).
    void ApplyLook(int look);

private:
    wxBitmap ElementBitmap(const Tresora::Shell::RibbonElement& e, bool large) const;
    void FillPage(wxRibbonPage* page, const Tresora::Shell::RibbonPage& model);
    void RebuildLibraryPage();
    // Gives the bar the look's art provider and the view the look's background.
    void SetLookArt(int look);
    // Gives the view the height the ribbon asks for, and lays the window out again.
    void FitToBar();

    Tresora::Shell::RibbonModel m_model;
    wxRibbonBar* m_ribbon = nullptr;
    wxBitmapButton* m_appButton = nullptr;
    wxRibbonPage* m_libraryPage = nullptr;
    wxRibbonPage* m_notesPage = nullptr;
    struct BarIds {
        wxRibbonPage* page;
        wxRibbonButtonBar* bar;
        std::vector<int> ids;
    };
    std::vector<BarIds> m_buttonBars;
};

}  // namespace Tresora::UI

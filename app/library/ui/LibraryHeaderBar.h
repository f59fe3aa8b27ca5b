#pragma once
// The bar above the file list: the folder icon, the search box with its search/clear button,
// the file count, a separator and the folder title. Each change of the search text is posted
// to the view, which applies the search once the change has been handled.
#include <functional>

#include <wx/bitmap.h>

#include "app/library/HeaderBar.h"

class CDimEditCtrlLight;
class wxBitmapButton;
class wxStaticBitmap;
class wxStaticText;
class wxWindow;

namespace Tresora::UI {

class LibraryHeaderBar : public PlainHeaderBar {
public:
    // The controls' ids (those the suite gives above wx's id range are lowered by 30000).
    enum Ids {
        IdSearchButton = 60146 - 30000,
        IdSearchBox = 60147 - 30000,
    };

    // Creates the controls on slot; onSearchChanged runs after every change of the search
    // text, onSearchButton when the button is pressed.
    LibraryHeaderBar(CSADirRead& model, wxWindow* slot, std::function<void()> onSearchChanged,
                     std::function<void()> onSearchButton);

    void SetFileCount(int shown, int total) override;
    void ApplySearch(const CSADirRead::FileList& entries) override;
    void ClearSearch(const CSADirRead::FileList& entries) override;
    // Shows and enables, or hides and disables, every control of the bar.
    void Show(bool visible);

    CDimEditCtrlLight* SearchBox() const { return m_search; }
    wxBitmapButton* SearchButton() const { return m_button; }
    // True while the button shows the clear picture.
    bool ButtonShowsClear() const { return m_buttonClear; }
    wxString CountLabel() const;
    wxString TitleLabel() const;

    // The button's look: borderless, hand cursor, the search picture, the tool-tip when given.
    static void SetupSearchButton(wxBitmapButton* button, const wxString& toolTip);

private:
    void ShowButtonPicture(bool clear);

    wxWindow* m_slot;
    wxStaticBitmap* m_icon;
    CDimEditCtrlLight* m_search;
    wxBitmapButton* m_button;
    wxStaticText* m_count;
    wxStaticBitmap* m_separator;
    wxStaticText* m_title;
    bool m_buttonClear = false;
};

}  // namespace Tresora::UI

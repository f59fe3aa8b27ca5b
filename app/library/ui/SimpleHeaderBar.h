#pragma once
// A plain header bar for the view until the library's own bar is wired in: the folder title,
// the file count and a search box.
#include <wx/panel.h>

#include "app/library/HeaderBar.h"

class wxStaticText;
class wxTextCtrl;

namespace Tresora::UI {

class SimpleHeaderBar : public PlainHeaderBar {
public:
    // Creates its controls on slot; onSearchChanged runs after every change of the search text.
    SimpleHeaderBar(CSADirRead& model, wxWindow* slot, std::function<void()> onSearchChanged);

    void SetFileCount(int shown, int total) override;
    void ClearSearch(const CSADirRead::FileList& entries) override;

    wxTextCtrl* SearchBox() const { return m_search; }
    wxString CountLabel() const;
    wxString TitleLabel() const;

private:
    wxTextCtrl* m_search;
    wxStaticText* m_count;
    wxStaticText* m_title;
};

}  // namespace Tresora::UI

#pragma once
// The bar above the file list: the folder title, the file count and the search box, whose
// filter decides whether the list shows the search result.
#include "platform/CString.h"
#include "core/library/CSADirRead.h"

namespace Tresora::UI {

class HeaderBar {
public:
    virtual ~HeaderBar() = default;

    virtual void SetFolder(int count, const CString& title) = 0;
    virtual void SetFileCount(int shown, int total) = 0;
    // After a change of the search text: filters entries into the model's search result.
    virtual void ApplySearch(const CSADirRead::FileList& entries) = 0;
    // After a folder change while searching: the same text over the new folder's entries.
    virtual void ReapplySearch(const CSADirRead::FileList& entries) = 0;
    // Empties the search box (a change that ApplySearch follows).
    virtual void ClearSearch(const CSADirRead::FileList& entries) = 0;
    // True while the search box holds text.
    virtual bool FilterActive() const = 0;
};

// A header bar without windows: keeps the search text, the title and the count text. The
// library view uses it until the real bar is wired in; tests use it too.
class PlainHeaderBar : public HeaderBar {
public:
    explicit PlainHeaderBar(CSADirRead& model) : m_model(model) {}

    void SetFolder(int count, const CString& title) override;
    void SetFileCount(int shown, int total) override;
    void ApplySearch(const CSADirRead::FileList& entries) override;
    void ReapplySearch(const CSADirRead::FileList& entries) override;
    void ClearSearch(const CSADirRead::FileList& entries) override;
    bool FilterActive() const override { return !m_searchText.empty(); }

    void SetSearchText(const CString& text) { m_searchText = text; }
    const CString& Title() const { return m_title; }
    const CString& CountText() const { return m_countText; }

private:
    CSADirRead& m_model;
    CString m_searchText;
    CString m_title;
    CString m_countText;
    const CSADirRead::FileList* m_searched = nullptr;
};

}  // namespace Tresora::UI

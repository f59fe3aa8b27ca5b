#pragma once
// The Extractor wizard: welcome, destination folder, options, password and results. The
// pages and the run are ExtractorPages' and ExtractionRun's; this window lays them out and
// forwards what the user does.
#include <wx/dialog.h>

#include <functional>

#include "core/sfx/SelfExtractor.h"
#include "extractor/ExtractionRun.h"
#include "platform/CString.h"

class CDimEditCtrlLight;
class CTextProgressCtrl;
class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxPanel;
class wxSizer;
class wxStaticBitmap;
class wxStaticText;

class CExtractorDlg : public wxDialog {
public:
    // archivePath: the self-extracting file whose archive is extracted ("/proc/self/exe").
    CExtractorDlg(wxWindow* parent, const CString& archivePath);
    ~CExtractorDlg() override;

    // How Finish opens the destination folder (xdg-open by default); tests replace it.
    using FolderOpener = std::function<void(const CString& folder)>;
    static FolderOpener SetFolderOpener(FolderOpener opener);

    int GetPage() const { return m_page; }
    bool IsErrorsPanelShown() const { return m_errorsShown; }
    const ExtractionRun& GetRun() const { return m_run; }

    void ShowPage();
    void OnNext();
    void OnPrevious();
    void OnCancelButton();
    void OnBrowseDestination();
    void OnOverwriteClicked();
    void OnViewHint();
    void OnViewErrors();

private:
    void CreateControls();
    wxSizer* MakeStepList();
    wxSizer* MakePage();
    wxSizer* MakeButtons();
    bool ExtractFiles();
    void EnableInputs(bool enable);
    void ShowControl(int id, bool show);
    void OnClose(wxCloseEvent& event);
    void OnPaintHeader(wxPaintEvent& event);
    CString Caption() const;

    CSelfExtractor m_reader;
    bool m_listDamaged = false;  // the archive's list of files does not fit the file
    CString m_archivePath;
    ExtractionRun m_run;
    int m_page = 0;
    bool m_errorsShown = false;
    bool m_overwrite = true;
    bool m_closeAfterRun = false;
    CString m_destination;

    wxPanel* m_header = nullptr;
    CDimEditCtrlLight* m_password = nullptr;
    CDimEditCtrlLight* m_destinationEdit = nullptr;
    CTextProgressCtrl* m_progress = nullptr;
    wxStaticText* m_progressLabel = nullptr;
    wxListCtrl* m_errors = nullptr;
    wxCheckBox* m_overwriteCheck = nullptr;
    wxButton* m_next = nullptr;
    wxButton* m_previous = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_browse = nullptr;
    wxButton* m_hint = nullptr;
    wxButton* m_viewErrors = nullptr;
    wxStaticBitmap* m_warning = nullptr;
    wxStaticBitmap* m_tick = nullptr;
    wxStaticText* m_summary = nullptr;
    wxStaticText* m_title = nullptr;
    wxStaticText* m_line = nullptr;
    wxStaticText* m_steps[5] = {};
    wxSizer* m_errorsSizer = nullptr;
};

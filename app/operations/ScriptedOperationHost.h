#pragma once
// A host that runs an operation inline without a window: the items, answers and dialog
// results are scripted, and what the operation shows is recorded. The tests and T2OpsDriver
// use it.
#include <deque>
#include <functional>
#include <vector>

#include "app/operations/OperationHost.h"
#include "core/model/ReportData.h"

namespace Tresora::UI {

class ScriptedOperationHost : public OperationHost {
public:
    struct Shown {
        CString message;
        int level;
        CString extraText;
        int kind;
        CString page;
        CString openPath;
    };
    struct Dialog {
        OperationDialog dialog;
        int mode;
        bool askPassword;
    };

    // The list; selected holds the selected indexes (any order); empty: nothing selected.
    std::vector<OperationItem> items;
    std::vector<size_t> selected;

    // Cancel becomes set at the cancelAfter-th check (1-based); 0: never.
    int cancelAfter = 0;
    int cancelChecks = 0;
    // Called at every cancel check (a test changes the list there).
    std::function<void()> onCancelCheck;

    // Answers to Ask, in order; Yes when none is left. Every question is recorded.
    std::deque<Tresora::Platform::PromptAnswer> answers;
    std::vector<CString> questions;

    // What the dialogs return; every call is recorded.
    bool dialogResult = true;
    struct ScriptedAnswer {
        CString path, password, hint;
    } dialogAnswer;
    std::vector<Dialog> dialogs;
    bool changeResult = true;
    CString newPassword, newHint, oldPassword;

    bool singleSignOn = false;
    CString masterPassword, masterHint;

    // The account and the notes store: what their changes answer, and every call.
    bool accountResult = true;
    std::vector<bool> notesResults;  // in order; true when none is left
    std::vector<std::vector<CString>> accountChanges;  // password, hint
    std::vector<std::vector<CString>> notesChanges;    // old, new
    std::vector<bool> notesFinishes;                   // adopted
    std::vector<LibraryEntry> libraryEntries;

    std::vector<std::vector<CString>> updates;  // old, new, folder key
    std::vector<Shown> summaries;
    std::vector<CString> shownInFolder;
    Tresora::UI::ProgressItem* progress = nullptr;
    bool progressShown = false;
    bool cancelShown = false;  // whether the last ShowProgress(true, ...) offered Cancel
    int overallPosition = 0, overallRange = 0;
    std::vector<CString> labels;

    std::vector<OperationItem> Items(bool selectedOnly) override;
    Tresora::UI::ProgressItem* FileProgress() override { return progress; }
    void ShowProgress(bool show, bool showCancel) override {
        progressShown = show;
        if (show) cancelShown = showCancel;
    }
    void SetOverall(int position, int range) override { overallPosition = position, overallRange = range; }
    void SetLabel(const CString& text) override { labels.push_back(text); }
    bool CancelRequested() override;
    Tresora::Platform::PromptAnswer Ask(const CString& text, Tresora::Platform::PromptIcon icon,
                                        Tresora::Platform::PromptButtons buttons) override;
    bool ShowDialog(OperationDialog dialog, int mode, bool askPassword, DialogAnswer& answer) override;
    bool GetChangePasswordDetails(int mode, Tresora::Platform::Secret& newPassword, CString& hint,
                                  Tresora::Platform::Secret& oldPassword) override;
    bool SingleSignOn() override { return singleSignOn; }
    void SetSingleSignOn(bool on) override { singleSignOn = on; }
    Tresora::Platform::Secret MasterPassword() override {
        return Tresora::Platform::Secret(std::string_view(masterPassword));
    }
    CString MasterHint() override { return masterHint; }
    bool ChangeMasterPassword(const CString& password, const CString& hint) override;
    bool ChangeNotesPassword(const CString& oldPassword, const CString& newPassword) override;
    void FinishNotesPasswordChange(bool adopted) override;
    std::vector<LibraryEntry> EncryptedLibraryEntries() override { return libraryEntries; }
    void UpdateLibraryItem(const CString& oldPath, const CString& newPath, const CString& folderKey) override;
    void ShowSummary(const ReportSummary& summary, const CString& openPath) override;
    void ShowInFolder(const CString& path) override { shownInFolder.push_back(path); }
    void RunWork(const std::function<void()>& work) override { work(); }

    // An item for path with its library name and folder key.
    static OperationItem MakeItem(const CString& path, const CString& name, const CString& folderKey);
};

}  // namespace Tresora::UI

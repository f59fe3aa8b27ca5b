/*
 * Stands in for the main view so that code calling Tresora::Shell::MainView can be tested without
 * a window. A test sets the public fields, runs the code under test, and then compares the calls
 * list with the expected texts. The const queries answer straight from the fields, while each
 * command only appends one line of text with its arguments. No command changes a field, so state
 * and record stay independent and the order of the texts is the order of the calls.
 */
#pragma once
// A main view for tests: its state is set by the test, every call is recorded as text
// ("RunOperation(0,1,,0)").
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/MainView.h"

// After ShowNotesPanel(true) notesShown is still false, and SetNotesViewMode leaves notesMode
// alone. A test that needs the state to follow a command must set the field itself before the next
// step.
class RecordingView : public Tresora::Shell::MainView {
public:
    int selected = 0;
    int notesSelected = 0;
    bool notesShown = false;
    bool encrypted = false;
    bool modified = false;
    bool empty = true;
    int openFiles = 0;
    int notesMode = 1;
    bool busy = false;
    bool writable = true;
    std::string libraryPath = "/lib/Tresora2Professional.t2L";
    // GetNewVersionFlag hands out a copy of this pointer, so the test and the receiver share one
    // atomic: a store through either is seen by both, and the flag lives as long as the last
    // holder.
    std::shared_ptr<std::atomic<bool>> newVersion = std::make_shared<std::atomic<bool>>(false);
    // Nothing here empties the list. A test that checks a later step alone clears it first or
    // counts from the earlier size.
    std::vector<std::string> calls;
    // Counts the queries for the encrypted state, which leave no text in calls. It is mutable
    // because IsSelectedFileEncrypted is const.
    mutable int encryptedAsked = 0;

    int GetSelectedCount() const override { return selected; }
    int GetNotesSelectedCount() const override { return notesSelected; }
    bool IsNotesPanelShown() const override { return notesShown; }
    bool IsSelectedFileEncrypted() const override { ++encryptedAsked; return encrypted; }
    bool IsLibraryModified() const override { return modified; }
    bool IsLibraryEmpty() const override { return empty; }
    int GetOpenFileCount() const override { return openFiles; }
    int GetNotesViewMode() const override { return notesMode; }
    bool IsBusy() const override { return busy; }
    bool IsLibraryWritable() const override { return writable; }
    CString GetLibraryPath() const override { return libraryPath; }
    std::shared_ptr<std::atomic<bool>> GetNewVersionFlag() override { return newVersion; }

    void ReloadLibrary() override { calls.push_back("ReloadLibrary"); }
    void RefreshList() override { calls.push_back("RefreshList"); }
    void SaveLibrary(const CString& p) override { calls.push_back("SaveLibrary(" + p + ")"); }
    void BackupLibraryOnExit() override { calls.push_back("BackupLibraryOnExit"); }
    void AddFiles() override { calls.push_back("AddFiles"); }
    void AddFolder() override { calls.push_back("AddFolder"); }
    void AddDroppedFiles(const std::vector<CString>& paths) override {
        std::string s = "AddDroppedFiles(";
        // The bar goes before each path except the first: "a" and "b" give "AddDroppedFiles(a|b)".
        // An empty list and a list holding one empty path both give "AddDroppedFiles()".
        for (size_t i = 0; i < paths.size(); ++i) s += (i ? "|" : "") + paths[i];
        calls.push_back(s + ")");
    }
    void RemoveSelectedFiles() override { calls.push_back("RemoveSelectedFiles"); }
    void ShowImportDialog(const CString& p) override { calls.push_back("ShowImportDialog(" + p + ")"); }
    void ShowBackupDialog() override { calls.push_back("ShowBackupDialog"); }
    void ShowRestoreDialog() override { calls.push_back("ShowRestoreDialog"); }
    // The std::string is needed at the front, because two plain character pointers cannot be
    // joined with +.
    void SelectAllShown(bool s) override { calls.push_back(std::string("SelectAllShown(") + (s ? "1" : "0") + ")"); }
    void SetZoom(int z) override { calls.push_back("SetZoom(" + std::to_string(z) + ")"); }
    void RunOperation(int kind, bool selectedOnly, const CString& folder, bool cloud) override {
        // Flags become 1 or 0 and an empty folder leaves its place empty, so the commas stay in
        // position: kind 2, all files, folder "/out" and cloud give "RunOperation(2,0,/out,1)".
        calls.push_back("RunOperation(" + std::to_string(kind) + "," + (selectedOnly ? "1" : "0") +
                        "," + folder + "," + (cloud ? "1" : "0") + ")");
    }
    void EncryptToFolder(const CString& f) override { calls.push_back("EncryptToFolder(" + f + ")"); }
    void DecryptToFolder(const CString& f) override { calls.push_back("DecryptToFolder(" + f + ")"); }
    void EmailSelectedFiles() override { calls.push_back("EmailSelectedFiles"); }
    void CreateSelfExtractor() override { calls.push_back("CreateSelfExtractor"); }
    void ChangeLibraryPassword() override { calls.push_back("ChangeLibraryPassword"); }
    void ShredSelectedFiles() override { calls.push_back("ShredSelectedFiles"); }
    void CancelOperation() override { calls.push_back("CancelOperation"); }
    void OpenSelectedFile() override { calls.push_back("OpenSelectedFile"); }
    void ShowOpenFiles() override { calls.push_back("ShowOpenFiles"); }
    void ShowOriginalFilename() override { calls.push_back("ShowOriginalFilename"); }
    void ShowShellProperties() override { calls.push_back("ShowShellProperties"); }
    void OpenFileLocation() override { calls.push_back("OpenFileLocation"); }
    void ShowFileProperties() override { calls.push_back("ShowFileProperties"); }
    void ShowNotesPanel(bool s) override { calls.push_back(std::string("ShowNotesPanel(") + (s ? "1" : "0") + ")"); }
    void AddNote() override { calls.push_back("AddNote"); }
    void EditSelectedNote() override { calls.push_back("EditSelectedNote"); }
    void DeleteSelectedNotes() override { calls.push_back("DeleteSelectedNotes"); }
    void SetNotesViewMode(int m) override { calls.push_back("SetNotesViewMode(" + std::to_string(m) + ")"); }
    void ShowSecureNotesOptions() override { calls.push_back("ShowSecureNotesOptions"); }
    void LockLibrary() override { calls.push_back("LockLibrary"); }
    void ShowTimeoutSettings() override { calls.push_back("ShowTimeoutSettings"); }
    void ShowPasswordSettings() override { calls.push_back("ShowPasswordSettings"); }
    void ShowRandomPassword() override { calls.push_back("ShowRandomPassword"); }
};

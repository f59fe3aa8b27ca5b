#pragma once
// What the library view needs of the window around it: the status bar (counts, label,
// progress and the Cancel pane), the busy display, the ribbon and tree pane as one switch, and
// the folder tree's answers. The main frame implements it; tests record the calls.
#include <functional>

#include "platform/CString.h"

namespace Tresora::UI {

class LibraryFrame {
public:
    virtual ~LibraryFrame() = default;

    // Status-bar pane 0 (file count) or 1 (library size).
    virtual void SetStatusPane(int pane, const CString& text) = 0;
    // The text pane beside the progress bar; empty hides its text.
    virtual void SetStatusLabel(const CString& text) = 0;
    // Shows or hides the label and progress panes; the Cancel pane only when show and
    // showCancel are both set. The Cancel pane stays usable while the rest is disabled.
    virtual void ShowProgress(bool show, bool animate, bool showCancel) = 0;
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgressPos(int pos) = 0;

    // The busy display: the label and an animated progress, Cancel hidden; StopBusy hides
    // them. Neither enables or disables anything: EnableInterface does that.
    virtual void StartBusy(const CString& label) = 0;
    virtual void StopBusy() = 0;
    // Enables or disables the ribbon bar and the library tree pane together.
    virtual void EnableInterface(bool enable) = 0;

    // Relabels the tree node of key with its count ("%s (%i)", or the title alone below 1);
    // returns the node's title, empty when no node has the key.
    virtual CString SetFolderCount(const CString& key, int count) = 0;
    // True when the tree has a node with that key and it is a cloud node.
    virtual bool IsCloudFolder(const CString& key) = 0;
    // True when the tree has a node with that key.
    virtual bool HasFolder(const CString& key) = 0;
    // The key of the node that was selected when the folder tree was loaded.
    virtual CString GetSelectedFolderKey() = 0;
    // Drops the tree's drop highlight and insertion mark after a row drag.
    virtual void ClearDropMarks() {}

    virtual void ShowChangePasswordButton(bool show) = 0;
    virtual void ShowNewVersionButton() = 0;
    // Reads the cloud folders again (only those already in the tree when existingOnly).
    virtual void RefreshCloudFolders(bool existingOnly) = 0;
    // Closes the main window (the exit saves run).
    virtual void Close() = 0;
    // Makes the ribbon category of that name the active one; its index, -1 when none has it.
    virtual int ActivateRibbonCategory(const CString& name) { (void)name; return -1; }
    // Shows or hides the library tree pane.
    virtual void ShowLibraryPane(bool show) { (void)show; }

    // True when PostTask runs its tasks later on the window's thread; without that the view
    // does at once what it would hand over.
    virtual bool PostsTasks() const { return false; }
    // Called from any thread: runs task on the window's thread once it is free.
    virtual void PostTask(std::function<void()> task) { (void)task; }
};

}  // namespace Tresora::UI

#pragma once
// Every command the main frame answers: its id, when it is enabled, and what it does. The
// rules look at a snapshot of the view taken when the controls are brought up to date; the
// actions call the view's members (or the frame's own services). A command that needs the
// view does nothing while there is none.
#include <functional>
#include <vector>

#include "platform/CString.h"
#include "app/shell/MainView.h"

namespace Tresora::Shell {

// The view's state as the rules see it; all zero while there is no view.
struct ViewSnapshot {
    bool hasView = false;
    int fileSelected = 0;
    int notesSelected = 0;
    bool notesPanelShown = false;
    bool firstSelectedEncrypted = false;  // looked at only with exactly one selected
    bool libraryModified = false;
    bool libraryEmpty = true;
    int openFiles = 0;
    int notesViewMode = 1;

    int ShownSelected() const { return notesPanelShown ? notesSelected : fileSelected; }
    static ViewSnapshot Take(const MainView* view);
};

// The frame's own services that commands use.
class FrameActions {
public:
    virtual ~FrameActions() = default;
    virtual void ApplyLook(int lookId) = 0;
    virtual int GetLook() const = 0;
    virtual void ToggleStatusBar() = 0;
    virtual bool IsStatusBarVisible() const = 0;
    virtual void OpenRecentFile(int index) = 0;
    virtual void ClearRecentFiles() = 0;
    virtual void ShowCloudProviders() = 0;
    // The folder of one of the frame's cloud providers (0 DropBox, 1 DropBox Business,
    // 2 Google Drive, 3 OneDrive).
    virtual CString GetCloudFolder(int provider) = 0;
    virtual void SetPaneZoom(int zoom) = 0;
    virtual void StoreZoom(int zoom) = 0;
    virtual void ShowSecurityOptions() = 0;
    virtual void ShowAbout() = 0;
    virtual void ShowHelpTopic(int topic) = 0;
    virtual void OpenLicence() = 0;
    virtual void CheckForUpdates() = 0;
    virtual void OpenLatestVersionPage() = 0;
};

// What a control of a command shows: enabled, and a check or radio mark.
struct CommandState {
    bool enabled = true;
    bool checked = false;
};

class CommandTable {
public:
    struct Context {
        MainView* view = nullptr;
        FrameActions* frame = nullptr;
    };
    using Rule = std::function<CommandState(const ViewSnapshot&, const FrameActions&)>;
    using Action = std::function<void(Context&, int argument)>;
    struct Row {
        int id;       // as the controls carry it (CommandId of the historical number)
        Rule rule;    // empty: always enabled
        Action action;  // empty: nothing to do (menus, sub-menus)
    };

    // The main frame's table.
    static const CommandTable& Main();

    const Row* Find(int id) const;
    bool Contains(int id) const { return Find(id) != nullptr; }
    const std::vector<Row>& Rows() const { return m_rows; }

    // The state of the command's controls; ids outside the table are disabled.
    CommandState Update(int id, const ViewSnapshot& view, const FrameActions& frame) const;
    // Runs the command's action; argument carries the zoom slider's position. False for an
    // id outside the table. An exception that escapes the action is shown as a message.
    bool Execute(int id, Context& context, int argument = 0) const;

private:
    std::vector<Row> m_rows;
};

}  // namespace Tresora::Shell

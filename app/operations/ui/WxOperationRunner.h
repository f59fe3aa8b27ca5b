#pragma once
// The operation runner of the main window. For each request of the library view it builds the
// processor of the request's kind over the window's host (status bar, dialogs, library, the
// account the main program hands in), runs it with its work on a worker (WxOperationHost) and deletes it. The library
// view calls it on the GUI thread with the view busy and saves the library afterwards.
#include <functional>
#include <memory>
#include <vector>

#include "app/library/LibraryController.h"
#include "app/library/LibraryFrame.h"
#include "app/library/OperationRunner.h"
#include "app/operations/OperationHost.h"
#include "app/operations/ui/OperationAccount.h"

class wxWindow;

namespace Tresora::UI {

class ProjectProcessor;
class WxOperationHost;

class WxOperationRunner : public OperationRunner {
public:
    struct Window {
        LibraryController* controller = nullptr;
        LibraryFrame* frame = nullptr;
        // The main window: it stays enabled (its Cancel pane) and owns the dialogs.
        wxWindow* top = nullptr;
        // Its children that are disabled while the work runs (the list).
        std::vector<wxWindow*> disable;
        // The "Current File:" bar of one run; empty: none.
        std::function<std::unique_ptr<ProgressItem>()> makeFileProgress;
        // The logged-on account and its re-keying (not owned); null: no account, so no
        // master password, and a change of it fails.
        OperationAccount* account = nullptr;
    };

    explicit WxOperationRunner(Window window);
    ~WxOperationRunner() override;

    void Run(const OperationRequest& request) override;
    // The work on a worker under a window host, as a request's work: progress through the
    // host to the status bar, the cancel flag read from the view directly.
    void RunWork(WorkProgress& view, const std::function<void(WorkProgress&)>& work) override;

    // The host of the run in progress (null between runs).
    WxOperationHost* Current() const { return m_current; }

    Window window;

private:
    WxOperationHost* m_current = nullptr;
};

// The processor of a request's kind, its fields set (null for a kind without one).
std::unique_ptr<ProjectProcessor> MakeProcessor(OperationHost& host, const OperationRequest& request);

}  // namespace Tresora::UI

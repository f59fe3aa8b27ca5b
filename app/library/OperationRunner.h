#pragma once
// Runs one batch operation to its end: builds the processor of the request's kind, runs it
// (its dialogs, progress and summary included) and deletes it. The library view calls it on
// the UI thread with the view busy.
#include <functional>

#include "app/library/ProjectOperation.h"
#include "core/progress/ProgressItem.h"
#include "platform/CString.h"

namespace Tresora::UI {

// What a work handed to RunWork sees of the window. The work calls it from its own thread.
class WorkProgress {
public:
    virtual ~WorkProgress() = default;
    virtual void SetOverall(int position, int range) = 0;
    virtual void SetLabel(const CString& text) = 0;
    // Whether the user confirmed Cancel: a flag, cheap to read before every file.
    virtual bool CancelRequested() = 0;
    // The "Current File:" bar of a large file; null when there is none.
    virtual ProgressItem* FileProgress() = 0;
};

class OperationRunner {
public:
    virtual ~OperationRunner() = default;
    virtual void Run(const OperationRequest& request) = 0;
    // Runs a work of the view's own (the shredding of its rows) as a request's work runs: in
    // the main window on a worker while the window stays live, its Cancel pane usable and the
    // list disabled. view: the view's own progress on the UI thread. This default runs the work
    // inline with it.
    virtual void RunWork(WorkProgress& view, const std::function<void(WorkProgress&)>& work) { work(view); }
};

}  // namespace Tresora::UI

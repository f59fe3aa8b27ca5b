#pragma once
// Runs one batch operation to its end: builds the processor of the request's kind, runs it
// (its dialogs, progress and summary included) and deletes it. The library view calls it on
// the UI thread with the view busy.
#include "app/library/ProjectOperation.h"

namespace Tresora::UI {

class OperationRunner {
public:
    virtual ~OperationRunner() = default;
    virtual void Run(const OperationRequest& request) = 0;
};

}  // namespace Tresora::UI

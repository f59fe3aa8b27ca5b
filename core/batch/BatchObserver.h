#pragma once
// The one boundary between a batch run and its front end: what the scan met, each file as it
// is taken and each item's outcome. The engine calls it one call at a time (from whichever
// of its threads), so an implementation needs no lock of its own; every call has a default
// that does nothing, so a run needs only what it shows.
#include <cstddef>
#include <cstdint>

#include "core/batch/BatchOutcome.h"
#include "platform/CString.h"

namespace Tresora::Batch {

// Something the scan of a folder met that is not an item of the run.
struct ScanNote {
    enum Kind {
        LeftoverRemoved,  // half an output or a shred stand-in of an interrupted run, removed
        SymbolicLink,     // skipped
        NotRegularFile,   // skipped
        OwnFile,          // a file of the suite itself, skipped
        Unreadable,       // a folder that could not be read (error)
        OutOfMemory,      // the scan of path could not be completed
    };
    Kind kind = SymbolicLink;
    CString path;
    int error = 0;
};

class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    virtual void Noted(const ScanNote&) {}
    // The run starts on this many files.
    virtual void Started(size_t /*files*/) {}
    // A file is taken in hand.
    virtual void ItemStarted(size_t /*index*/, const CString& /*path*/, int64_t /*bytes*/) {}
    // An item's outcome, in the order of the file list, once it is final (after its batch is
    // committed or undone).
    virtual void ItemDone(const ItemResult&) {}
    // A stopped run with BatchPlan::undoOnStop puts back this many items that it had done.
    virtual void Undoing(size_t /*items*/) {}
    // One of them: Done when it is back as it was (output: where it is now), Failed when it
    // could not be put back and stays as the run left it (code, error, reason say why).
    virtual void ItemUndone(const ItemResult&) {}
};

}  // namespace Tresora::Batch

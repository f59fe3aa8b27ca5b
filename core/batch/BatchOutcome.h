#pragma once
// What became of one item of a batch, as data: the front ends only format it.
#include <cstddef>
#include <cstdint>

#include "platform/CString.h"

namespace Tresora::Batch {

enum class Outcome {
    Done,        // the output is in place and the source is gone (or, for a copy, written)
    Failed,      // nothing changed for this item; why is in code, error or reason
    SourceKept,  // encrypted, but the original could not be shredded and stays (reason)
    Cancelled,   // not worked on, or undone when the run was stopped: as it was
};

// The one "done" predicate.
inline bool IsDone(Outcome outcome) { return outcome == Outcome::Done; }

// The outcome a file engine's result code means: 0, -6 (done, read-only kept) and -14 (done
// under a numbered name) are done, everything else failed.
Outcome OutcomeOfResult(int code);

struct ItemResult {
    size_t index = 0;     // in the run's file list
    CString path;         // as the user named or the scan found it
    CString output;       // the encrypted or decrypted file, where there is one
    Outcome outcome = Outcome::Cancelled;
    int code = 0;         // the result code (core/util/TresoraResult) of a failed item
    int error = 0;        // an errno value, when the failure is the system's
    CString reason;       // a text of the suite's own, when there is one
    int64_t bytes = 0;    // the file's size when it was taken
    CString hint;         // Decrypt, DecryptCopy: the password hint the encrypted file carries
};

struct BatchSummary {
    size_t done = 0;
    size_t failed = 0;     // Failed and SourceKept
    size_t cancelled = 0;  // undone or never reached
    bool stopped = false;  // the run ended on a stop request
    bool folderProblem = false;  // a folder could not be read whole
    size_t undone = 0;       // done items put back after the stop (BatchPlan::undoOnStop)
    size_t undoFailed = 0;   // done items that could not be put back
};

}  // namespace Tresora::Batch

/*
 * Sorts a result code into one of two outcomes.
 */
#include "core/batch/BatchOutcome.h"

namespace Tresora::Batch {

// Never yields SourceKept or Cancelled; an unlisted code, even positive, means Failed.
Outcome OutcomeOfResult(int code) {
    return code == 0 || code == -6 || code == -14 ? Outcome::Done : Outcome::Failed;
}

}  // namespace Tresora::Batch

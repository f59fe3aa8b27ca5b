#pragma once
// The page of the report of an operation run from a file manager.
#include "platform/CString.h"

namespace Tresora::Explorer {

// The page template: a printf format whose seven conversions are, in order, the title (%s),
// the number of rows (%d), the status word (%s), the done rows (%d), "Failed" (%s), the failed
// rows (%d) and the rows (%s).
extern const char* const kShellReportTemplate;

// The report's title and status word of a mode; empty for a mode without a report.
CString ShellReportTitle(int mode);
CString ShellReportWord(int mode);

}  // namespace Tresora::Explorer

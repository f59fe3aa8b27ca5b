#pragma once
// The vendor's web addresses, settings under "Software\Tresora2Pro". None is built in: while a
// setting is empty (its default) nothing is fetched and nothing is opened.
#include "platform/CString.h"

namespace Tresora::Utils {

// The version text of the update check.
CString UpdateCheckAddress();
// The latest-version page offered after a positive update check.
CString LatestVersionAddress();
// The help site; topic pages lie below "/t2help/windows/" on it.
CString HelpSiteAddress();

}  // namespace Tresora::Utils

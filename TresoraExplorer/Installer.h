#pragma once
// Adds and removes the user's menus in Nautilus, Nemo, Caja, Dolphin and Thunar. Every file
// written names the helper by its absolute path; installing twice gives the same bytes, and
// removing touches only our own files and entries.
#include <vector>

#include "platform/CString.h"

namespace Tresora::Explorer {

struct InstallReport {
    bool ok = true;
    std::vector<CString> lines;  // what was done, problems, and what to restart
};

// helper: the absolute path of the TresoraExplorer program the menus run.
InstallReport InstallMenus(const CString& helper);
InstallReport UninstallMenus();

// Pieces the installers share, open to tests.
CString PythonProvider(const CString& host, const CString& helper);
CString ShellQuote(const CString& s);
// Quotes an argument of a desktop entry's Exec key (the key-file escaping included).
CString DesktopExecQuote(const CString& s);

// Prefix of every file name and id the installers write.
inline constexpr const char* kMenuId = "TresoraExplorerMenu";

}  // namespace Tresora::Explorer

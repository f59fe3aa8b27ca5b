#pragma once
// Online help: the page of a numbered topic opened in the user's web browser.
#include "platform/CString.h"

class HelpLauncher {
public:
    HelpLauncher() = default;

    // Opens the help page of topic from the help site setting; while that is empty, says so
    // and opens nothing.
    void ShowHelpTopic(int topic);

    // The page name of a topic; unlisted numbers give the getting-started page.
    static CString PageName(int topic);
    // site + "/t2help/windows/" + page name + ".html" (a trailing '/' of site dropped).
    static CString TopicAddress(const CString& site, int topic);
};

// Hands address to the desktop's opener (xdg-open) and lets it run on its own. An empty address
// opens nothing. False when the opener could not be started; what it then does is not known.
bool OpenUrl(CString address);

// Opens a page of the vendor's (help, latest version) whose address comes from the setting
// named setting. While the address is empty (the default) it opens nothing and tells the user
// that no address is set. False when nothing was opened.
bool OpenVendorPage(const CString& address, const CString& setting);

#pragma once
// Online help: the page of a numbered topic opened in the user's web browser.
#include "platform/CString.h"

class HelpLauncher {
public:
    HelpLauncher() = default;

    // Opens the help page of topic from the help site setting; nothing when it is empty.
    void ShowHelpTopic(int topic);

    // The page name of a topic; unlisted numbers give the getting-started page.
    static CString PageName(int topic);
    // site + "/t2help/windows/" + page name + ".html" (a trailing '/' of site dropped).
    static CString TopicAddress(const CString& site, int topic);
};

// Hands address to the desktop's opener (xdg-open) and lets it run on its own. An empty address
// opens nothing. False when the opener could not be started; what it then does is not known.
bool OpenUrl(CString address);

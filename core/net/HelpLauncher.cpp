/*
 * Builds the address of a help page and hands it to the desktop's opener. A topic goes from
 * ShowHelpTopic through TopicAddress to OpenVendorPage, which either tells the user that no
 * address is set or passes the address on to OpenUrl.
 */
#include "core/net/HelpLauncher.h"

#include "platform/Process.h"
#include "platform/Prompt.h"
#include "core/net/VendorAddresses.h"

CString HelpLauncher::PageName(int topic) {
    switch (topic) {
    case 0: return "encryption";
    case 1: return "decryption";
    case 2: return "keyfiles";
    case 3: return "selfextracting";
    case 4: return "zips";
    case 5: return "emails";
    case 7: return "startguide";
    case 8: return "changingpasswords";
    case 9: return "shredding";
    case 10: return "newuser";
    case 11: return "import";
    case 12: return "gettingstarted";
    case 13: return "projects";
    case 14: return "cloud";
    // Also catches 6, which has no page of its own.
    default: return "gettingstarted";
    }
}

CString HelpLauncher::TopicAddress(const CString& site, int topic) {
    CString base = site;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // A site ending in "//" has lost both slashes by now; topic 4 then adds
    // "/t2help/windows/zips.html".
    return base + "/t2help/windows/" + PageName(topic) + ".html";
}

void HelpLauncher::ShowHelpTopic(int topic) {
    const CString site = Tresora::Utils::HelpSiteAddress();
    // An empty site is passed on as it is: TopicAddress would turn it into a bare path, and
    // OpenVendorPage would no longer see that the setting is missing.
    OpenVendorPage(site.empty() ? site : TopicAddress(site, topic), "HelpSiteUrl");
}

bool OpenVendorPage(const CString& address, const CString& setting) {
    if (address.empty()) {
        Tresora::Platform::ShowPrompt(
            "No web address is set for this page, so nothing was opened.\n\n"
            "The address is the setting \"" + setting + "\" under Software\\Tresora2Pro.",
            "Tresora 2 Professional", Tresora::Platform::PromptIcon::Information);
        return false;
    }
    return OpenUrl(address);
}

bool OpenUrl(CString address) {
    if (address.empty()) return false;
    // The opener may run the browser in the foreground; nobody waits for it.
    return Tresora::Platform::StartDetached({"xdg-open", address});
}

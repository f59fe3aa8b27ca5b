/*
 * Holds the decisions behind the account windows: which language and layout apply, whether a new
 * password passes, and which settings are stored. Texts come from DialogTextTable, and accepted
 * values go to RegistrySettings.
 */
#include "app/accounts/FirstUserModel.h"

#include <cstdio>

#include "app/accounts/DialogTextTable.h"
#include "core/settings/RegistrySettings.h"

namespace Tresora::Accounts {

namespace {
CString Text(int language, int key) { return DialogTextTable::Instance().GetText(language, key); }
}  // namespace

uint32_t ParseLeadingInt(const CString& text) {
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        n = n * 10 + uint64_t(c - '0');
        // Checked at each digit, so n stays small enough that the next multiplication fits in 64
        // bits. "4294967296" gives 4294967295.
        if (n > UINT32_MAX) return UINT32_MAX;
    }
    return uint32_t(n);
}

bool FirstUserModel::SetLanguage(int language) {
    m_language = language;
    const bool wide = language != 0;
    // Going from Spanish to Italian changes the texts but not the layout, so it returns false.
    if (wide == m_wide) return false;
    m_wide = wide;
    return true;
}

CString FirstUserModel::Check(const CString& password, const CString& confirmation) const {
    // Characters, not bytes: a UTF-8 sequence counts once.
    size_t length = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped: "señal" has 6 bytes but
    // counts 5 and is refused.
    for (unsigned char c : password)
        if ((c & 0xC0) != 0x80) ++length;
    if (length < size_t(kMinimumLength)) return Text(m_language, 11);
    if (password != confirmation) return Text(m_language, 10);
    return CString();
}

bool FirstUserModel::Accept(const CString& password, const CString& confirmation,
                            CString& refusal) {
    // An empty refusal means the check passed; the language is stored after that point alone.
    refusal = Check(password, confirmation);
    if (!refusal.empty()) return false;
    RegistrySettings::Instance().Lingo = (unsigned long)m_language;
    return true;
}

SingleSignOnTexts SingleSignOnTexts::For(int mode, int language) {
    SingleSignOnTexts t;
    t.single = Text(language, 0);
    t.multiple = Text(language, 1);
    t.heading = Text(language, 12);
    t.ok = Text(language, 7);
    t.cancel = Text(language, 8);
    t.footnote = Text(language, 14);
    if (mode != 0) {
        t.ok = "OK";
        t.heading = "Password settings";
        t.showFootnoteAndBanner = false;
    }
    return t;
}

bool SaveTimeoutSettings(bool turnedOff, const CString& minutesText) {
    auto& settings = RegistrySettings::Instance();
    // Stored before the minutes are read, so it stays changed even when they are refused.
    settings.timeout = turnedOff ? 0ul : 1ul;
    const uint32_t minutes = ParseLeadingInt(minutesText);
    if (minutes == 0) return false;
    settings.timeouttime = (unsigned long)minutes;
    return true;
}

CString TimeoutExplanation(unsigned long minutes) {
    char text[300];
    snprintf(text, sizeof text,
             "The automatic logoff is configured to automatically timeout after a period of %d "
             "minutes of inactivity. To change the default time, enter your new value below and "
             "click 'Save'.",
             int(minutes));
    return text;
}

}  // namespace Tresora::Accounts

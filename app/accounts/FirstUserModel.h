#pragma once
// The logic of the first-user, password-settings and time-out windows, without wx.
#include <cstdint>

#include "platform/CString.h"

namespace Tresora::Accounts {

// The leading decimal digits of text as a number (none: 0); a number too long saturates.
uint32_t ParseLeadingInt(const CString& text);

class FirstUserModel {
public:
    static constexpr int kMinimumLength = 6;
    // Pixels the OK and Cancel buttons grow, and the buttons move, in the other languages.
    static constexpr int kWider = 20;

    int GetLanguage() const { return m_language; }
    // Chooses the language; true when the layout changed (English to another or back).
    bool SetLanguage(int language);
    // True while the buttons have the wider layout of the languages other than English.
    bool IsWideLayout() const { return m_wide; }

    // The refusal in the current language, or empty when password and confirmation pass.
    CString Check(const CString& password, const CString& confirmation) const;
    // Passes the check and writes the language to "Lingo" (done before the settings window,
    // so also when that is cancelled).
    bool Accept(const CString& password, const CString& confirmation, CString& refusal);

private:
    int m_language = 0;
    bool m_wide = false;
};

// The texts of the password-settings window: mode 0 at the first run, else the settings.
struct SingleSignOnTexts {
    CString single, multiple, heading, ok, cancel, footnote;
    bool showFootnoteAndBanner = true;
    static SingleSignOnTexts For(int mode, int language);
};

// The time-out window's Save: writes "timeout" first (0 when turned off), then the minutes
// unless they read as 0. True when the window may close.
bool SaveTimeoutSettings(bool turnedOff, const CString& minutesText);
inline constexpr char kTimeoutRefusal[] = "Please enter a number of minutes greater than 0.";
// The explanation of the time-out window for the stored minutes.
CString TimeoutExplanation(unsigned long minutes);

}  // namespace Tresora::Accounts

#pragma once
// One setting, bound to its key text in the settings store: CRegDWORD for a number,
// CRegString for a text. Reading gives the default while the value is missing; assigning
// writes at once.
#include <cstdint>

#include "platform/CString.h"
#include "platform/SettingsStore.h"

using HKEY = Tresora::Platform::SettingsRoot;
inline constexpr HKEY HKEY_CURRENT_USER = Tresora::Platform::SettingsRoot::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = Tresora::Platform::SettingsRoot::LocalMachine;

class CRegValueBase {
public:
    const CString& GetKeyPath() const { return keyPath; }
    const CString& GetValueName() const { return valueName; }
    HKEY GetRoot() const { return root; }

    // Splits "Software\Tresora2Pro\noteloc" into key path and value name.
    static void SplitKeyText(const CString& text, CString& keyPathOut, CString& valueNameOut);

protected:
    CRegValueBase() = default;
    CRegValueBase(const CString& keyText, HKEY root);

    bool ReadValue(Tresora::Platform::SettingValue& out) const;
    bool WriteValue(const Tresora::Platform::SettingValue& v) const;

    HKEY root = HKEY_CURRENT_USER;
    CString keyPath;
    CString valueName;
};

class CRegDWORD : public CRegValueBase {
public:
    CRegDWORD() = default;
    CRegDWORD(const CString& keyText, unsigned long def = 0, int force = 0,
              HKEY root = HKEY_CURRENT_USER);

    // The stored value, or the default when it is missing or not a number.
    unsigned long read();
    // Stores the cached value; false when the store did not take it.
    bool write();

    CRegDWORD& operator=(unsigned long v);
    operator unsigned long();

    CRegDWORD& operator+=(unsigned long d);
    CRegDWORD& operator-=(unsigned long d);
    CRegDWORD& operator*=(unsigned long d);
    CRegDWORD& operator/=(unsigned long d);
    CRegDWORD& operator%=(unsigned long d);
    CRegDWORD& operator<<=(unsigned long d);
    CRegDWORD& operator>>=(unsigned long d);
    CRegDWORD& operator&=(unsigned long d);
    CRegDWORD& operator|=(unsigned long d);
    CRegDWORD& operator^=(unsigned long d);

    // Whether the last assignment reached the store.
    bool LastWriteSucceeded() const { return lastWriteOk; }

private:
    // Writes v; the cached value changes only when the write succeeded.
    bool Assign(uint32_t v);

    uint32_t value = 0;
    uint32_t defaultValue = 0;
    bool isRead = false;
    bool force = false;
    bool lastWriteOk = true;
};

class CRegString : public CRegValueBase {
public:
    CRegString() = default;
    CRegString(const CString& keyText, const CString& def = CString(), int force = 0,
               HKEY root = HKEY_CURRENT_USER);

    CString read();
    bool write();

    CRegString& operator=(const CString& v);

    bool LastWriteSucceeded() const { return lastWriteOk; }

private:
    CString value;
    CString defaultValue;
    bool isRead = false;
    bool force = false;
    bool lastWriteOk = true;
};

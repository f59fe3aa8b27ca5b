/*
 * Binds each setting to a cached copy. Construction splits the key text and reads the store, later
 * reads refresh the cache, and an assignment sets the cache, calls write and puts the old value
 * back if the store refuses. CRegDWORD guards its cache with a process-wide lock, while CRegString
 * takes none, so one text object must not be used from several threads at once. With force set, a
 * number is read from the store at each use, and assigning an equal value still writes.
 */
#include "core/settings/CRegValueBase.h"

#include <mutex>

using Tresora::Platform::SettingsStore;
using Tresora::Platform::SettingValue;

namespace {

// A number's cached value is read and refreshed from any thread (the batch engine's workers
// read settings as they make their engines): one lock for the caches of all of them, held
// only around the cache, never around the store.
std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void CRegValueBase::SplitKeyText(const CString& text, CString& keyPathOut, CString& valueNameOut) {
    CString t = Tresora::Platform::TrimLeft(text, "\\");
    // The last backslash parts path from name: "\Software\Tresora2Pro\noteloc" gives
    // "Software\Tresora2Pro" and "noteloc". A text without one is all value name, under an empty
    // path.
    size_t last = t.rfind('\\');
    if (last == CString::npos) {
        keyPathOut.clear();
        valueNameOut = t;
        return;
    }
    keyPathOut = Tresora::Platform::TrimRight(t.substr(0, last), "\\");
    valueNameOut = Tresora::Platform::TrimLeft(t.substr(last + 1), "\\");
}

CRegValueBase::CRegValueBase(const CString& keyText, HKEY r) : root(r) {
    SplitKeyText(keyText, keyPath, valueName);
}

bool CRegValueBase::ReadValue(SettingValue& out) const {
    return SettingsStore::ForCurrentUser().Read(root, keyPath, valueName, out);
}

bool CRegValueBase::WriteValue(const SettingValue& v) const {
    return SettingsStore::ForCurrentUser().Write(root, keyPath, valueName, v);
}

// ---------------------------------------------------------------- CRegDWORD

CRegDWORD::CRegDWORD(const CString& keyText, unsigned long def, int f, HKEY r)
    : CRegValueBase(keyText, r), defaultValue(uint32_t(def)), force(f != 0) {
    read();
}

unsigned long CRegDWORD::read() {
    SettingValue v;
    // The default is returned without entering the cache, so isRead stays as it was and a value
    // stored later can still be found.
    if (!ReadValue(v) || v.type != SettingValue::Type::Dword) return defaultValue;
    std::lock_guard<std::mutex> guard(CacheLock());
    value = v.dword;
    isRead = true;
    return value;
}

bool CRegDWORD::write() {
    uint32_t v;
    {
        std::lock_guard<std::mutex> guard(CacheLock());
        v = value;
    }
    const bool ok = WriteValue(SettingValue::Dword(v));
    std::lock_guard<std::mutex> guard(CacheLock());
    lastWriteOk = ok;
    // After a successful write the cache matches what was stored, so the conversion operator can
    // answer from it without a read.
    if (ok) isRead = true;
    return ok;
}

bool CRegDWORD::Assign(uint32_t v) {
    uint32_t previous;
    {
        std::lock_guard<std::mutex> guard(CacheLock());
        // Without force an unchanged value counts as success and skips the store; lastWriteOk then
        // still tells of the write before.
        if (v == value && !force) return true;
        previous = value;
        // The cache must change before write is called, because write takes no argument and stores
        // what the cache holds.
        value = v;
    }
    if (!write()) {
        std::lock_guard<std::mutex> guard(CacheLock());
        value = previous;
        return false;
    }
    return true;
}

CRegDWORD& CRegDWORD::operator=(unsigned long v) {
    Assign(uint32_t(v));
    return *this;
}

CRegDWORD::operator unsigned long() {
    {
        std::lock_guard<std::mutex> guard(CacheLock());
        // Until a read or write has succeeded, and whenever force is set, the store is asked
        // instead.
        if (isRead && !force) return value;
    }
    return read();
}

// These operators read through the conversion and store through operator=, in separate steps, so
// threads changing one object need a lock of their own around the whole change. The casts keep the
// result to 32 bits where unsigned long is wider: 0 minus 1 gives 4294967295.
CRegDWORD& CRegDWORD::operator+=(unsigned long d) { return *this = uint32_t(uint32_t(*this) + uint32_t(d)); }
CRegDWORD& CRegDWORD::operator-=(unsigned long d) { return *this = uint32_t(uint32_t(*this) - uint32_t(d)); }
CRegDWORD& CRegDWORD::operator*=(unsigned long d) { return *this = uint32_t(uint32_t(*this) * uint32_t(d)); }
// The divisor must not be zero after the cut to 32 bits, here and in the remainder below; where
// unsigned long has 64 bits, 4294967296 becomes 0.
CRegDWORD& CRegDWORD::operator/=(unsigned long d) { return *this = uint32_t(uint32_t(*this) / uint32_t(d)); }
CRegDWORD& CRegDWORD::operator%=(unsigned long d) { return *this = uint32_t(uint32_t(*this) % uint32_t(d)); }
// Shifting a 32-bit value by 32 or more is undefined, so the count wraps: 33 shifts by 1.
CRegDWORD& CRegDWORD::operator<<=(unsigned long d) { return *this = uint32_t(uint32_t(*this) << (d % 32)); }
CRegDWORD& CRegDWORD::operator>>=(unsigned long d) { return *this = uint32_t(uint32_t(*this) >> (d % 32)); }
CRegDWORD& CRegDWORD::operator&=(unsigned long d) { return *this = uint32_t(uint32_t(*this) & uint32_t(d)); }
CRegDWORD& CRegDWORD::operator|=(unsigned long d) { return *this = uint32_t(uint32_t(*this) | uint32_t(d)); }
CRegDWORD& CRegDWORD::operator^=(unsigned long d) { return *this = uint32_t(uint32_t(*this) ^ uint32_t(d)); }

// ---------------------------------------------------------------- CRegString

CRegString::CRegString(const CString& keyText, const CString& def, int f, HKEY r)
    : CRegValueBase(keyText, r), defaultValue(def), force(f != 0) {
    read();
}

CString CRegString::read() {
    SettingValue v;
    if (!ReadValue(v) || v.type != SettingValue::Type::String) return defaultValue;
    // A text stored by another program may carry a terminating zero; it ends there.
    size_t zero = v.text.find('\0');
    value = zero == CString::npos ? v.text : v.text.substr(0, zero);
    isRead = true;
    return value;
}

bool CRegString::write() {
    lastWriteOk = WriteValue(SettingValue::String(value));
    if (lastWriteOk) isRead = true;
    return lastWriteOk;
}

CRegString& CRegString::operator=(const CString& v) {
    // The comparison is with the cached text, so a change made to the store by another program
    // goes unnoticed here unless force is set.
    if (v == value && !force) return *this;
    CString previous = value;
    value = v;
    // The caller gets the same reference either way and learns of a refusal from
    // LastWriteSucceeded.
    if (!write()) value = previous;
    return *this;
}

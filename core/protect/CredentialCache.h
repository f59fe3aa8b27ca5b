#pragma once
// One password and its hint kept for the life of a process. The password is held only as a
// data-protection blob and handed out in clear on request; the hint is kept in clear.
#include "platform/CString.h"
#include "platform/Secret.h"
#include "platform/WipedBytes.h"
#include "core/protect/DataProtection.h"

namespace Tresora::Security {

class CredentialCache {
public:
    // alwaysPrefill: the dialogs pre-fill from this cache even when caching is switched off.
    explicit CredentialCache(bool alwaysPrefill = true);
    ~CredentialCache();
    CredentialCache(const CredentialCache&) = delete;
    CredentialCache& operator=(const CredentialCache&) = delete;

    // Protects and keeps password (replacing the one held) and keeps hint. When protection
    // fails the cache holds no password.
    void Set(std::string_view password, const CString& hint);
    // The password in clear, opened from the blob at every call; empty when none is held or
    // it does not open.
    Platform::Secret GetPassword() const;
    CString GetHint() const { return hint; }
    bool HasPassword() const { return hasPassword; }
    bool AlwaysPrefill() const { return alwaysPrefill; }
    // Forgets password and hint.
    void Clear();

private:
    void ReleaseBlob();

    Platform::WipedText hint;
    bool alwaysPrefill;
    bool hasPassword = false;
    DataBlob blob;
};

}  // namespace Tresora::Security

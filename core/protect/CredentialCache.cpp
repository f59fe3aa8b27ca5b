/*
 * Keeps the password between calls only as a protected blob: Set makes it, GetPassword opens it
 * anew for each caller, and hasPassword decides whether the blob is consulted at all.
 */
#include "core/protect/CredentialCache.h"

namespace Tresora::Security {

CredentialCache::CredentialCache(bool prefill) : alwaysPrefill(prefill) {}

CredentialCache::~CredentialCache() { ReleaseBlob(); }

// The temporary takes over the old bytes and is destroyed at once, storage included.
void CredentialCache::ReleaseBlob() { DataBlob().swap(blob); }

void CredentialCache::Set(std::string_view password, const CString& newHint) {
    // The password goes straight from the caller's text into the protected form.
    DataBlob fresh;
    bool ok = ProtectData(password, fresh);
    // The old password goes even if protection failed, so it cannot be returned beside the new
    // hint.
    ReleaseBlob();
    if (ok) blob.swap(fresh);
    hint = newHint;
    hasPassword = ok;
}

Platform::Secret CredentialCache::GetPassword() const {
    if (!hasPassword) return Platform::Secret();
    return UnprotectData(blob);
}

void CredentialCache::Clear() {
    hint.Wipe();
    hasPassword = false;
    ReleaseBlob();
}

}  // namespace Tresora::Security

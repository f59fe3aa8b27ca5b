#include "core/protect/CredentialCache.h"

namespace Tresora::Security {

CredentialCache::CredentialCache(bool prefill) : alwaysPrefill(prefill) {}

CredentialCache::~CredentialCache() { ReleaseBlob(); }

void CredentialCache::ReleaseBlob() {
    Platform::SecureWipe(blob.data(), blob.size());
    DataBlob().swap(blob);
}

void CredentialCache::Set(std::string_view password, const CString& newHint) {
    // The password goes straight from the caller's text into the protected form.
    DataBlob fresh;
    bool ok = ProtectData(password, fresh);
    ReleaseBlob();
    if (ok) blob.swap(fresh);
    hint = newHint;
    hasPassword = ok;
}

Platform::Secret CredentialCache::GetPassword() const {
    if (!hasPassword) return Platform::Secret();
    return Platform::Secret(UnprotectData(blob));
}

void CredentialCache::Clear() {
    Platform::SecureWipe(hint);
    hint.clear();
    hasPassword = false;
    ReleaseBlob();
}

}  // namespace Tresora::Security

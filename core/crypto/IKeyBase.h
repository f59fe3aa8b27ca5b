#pragma once
// A key object: the raw key bytes that a password turns into. CipherFactory::CreateKey makes
// them; the caller copies the bytes it needs and deletes the object.
#include <cstddef>

namespace Tresora::Security {

class IKeyBase {
public:
    virtual ~IKeyBase() = default;
    // The key bytes; valid while the object lives. A sha2 object offers 64 bytes (the digest
    // followed by 32 zero bytes), an MD5 object 16.
    virtual const unsigned char* GetKey() const = 0;
    // Rewrites the key bytes in place by 10000 further digest rounds.
    virtual void Strengthen() = 0;
    // How many bytes GetKey offers; a caller never copies more.
    virtual size_t GetKeySize() const = 0;
};

}  // namespace Tresora::Security

#include "core/crypto/AES.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/CString.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

namespace {

// Fetched once for the process: an implicit fetch on every context set-up costs a lookup
// under a lock.
const EVP_CIPHER* Fetched(const char* name) {
    const EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    if (!cipher) throw std::runtime_error(std::string("libcrypto has no ") + name);
    return cipher;
}

const EVP_CIPHER* Aes256Ecb() {
    static const EVP_CIPHER* const cipher = Fetched("AES-256-ECB");
    return cipher;
}

const EVP_CIPHER* Aes256Cbc() {
    static const EVP_CIPHER* const cipher = Fetched("AES-256-CBC");
    return cipher;
}

// The largest piece one EVP_CipherUpdate takes (its length is an int), a whole number of
// blocks.
constexpr size_t kMaxPiece = size_t(1) << 30;

// Runs whole blocks through a keyed context; the cipher modes frame and pad themselves, so
// libcrypto's own padding is off and every byte comes out of the update.
void Run(EVP_CIPHER_CTX* context, const unsigned char* in, unsigned char* out, size_t length) {
    if (!context) throw std::logic_error("AES used before SetKey");
    for (size_t done = 0; done < length;) {
        const size_t piece = std::min(kMaxPiece, length - done);
        int written = 0;
        if (EVP_CipherUpdate(context, out + done, &written, in + done, int(piece)) != 1 ||
            size_t(written) != piece)
            throw std::runtime_error("AES: libcrypto failed");
        done += piece;
    }
}

// The bytes a block call handles: one block for a length of 0 to 16, else the length rounded
// up to whole blocks.
size_t WholeBlocks(uint32_t length) {
    constexpr size_t block = AES::kBlockSize;
    return length <= block ? block : (size_t(length) + block - 1) / block * block;
}

}  // namespace

void AES::ContextFree::operator()(EVP_CIPHER_CTX* context) const {
    EVP_CIPHER_CTX_free(context);  // cleanses the key schedule
}

AES::AES() = default;

AES::~AES() = default;

void AES::SetKey(const unsigned char* key, uint32_t length) {
    Platform::Wiped<unsigned char[kKeySize]> full;
    if (key && length) std::memcpy(full.Get(), key, std::min(length, kKeySize));
    auto make = [&](const EVP_CIPHER* cipher, int encrypt) {
        Context context(EVP_CIPHER_CTX_new());
        if (!context ||
            EVP_CipherInit_ex2(context.get(), cipher, full.Get(), nullptr, encrypt, nullptr) != 1 ||
            EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
            throw std::runtime_error("AES: libcrypto could not set up a key");
        return context;
    };
    // All four or none: a failure leaves the object as it was.
    Context encryptEcb, decryptEcb, encryptCbc, decryptCbc;
    encryptEcb = make(Aes256Ecb(), 1);
    decryptEcb = make(Aes256Ecb(), 0);
    encryptCbc = make(Aes256Cbc(), 1);
    decryptCbc = make(Aes256Cbc(), 0);
    m_encryptEcb = std::move(encryptEcb);
    m_decryptEcb = std::move(decryptEcb);
    m_encryptCbc = std::move(encryptCbc);
    m_decryptCbc = std::move(decryptCbc);
}

void AES::Encrypt(const unsigned char* in, unsigned char* out, uint32_t length) {
    Run(m_encryptEcb.get(), in, out, WholeBlocks(length));
}

void AES::Decrypt(const unsigned char* in, unsigned char* out, uint32_t length) {
    Run(m_decryptEcb.get(), in, out, WholeBlocks(length));
}

void AES::EncryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                     unsigned char* chain) {
    length -= length % kBlockSize;
    if (length == 0) return;
    if (!m_encryptCbc) throw std::logic_error("AES used before SetKey");
    if (EVP_CipherInit_ex2(m_encryptCbc.get(), nullptr, nullptr, chain, -1, nullptr) != 1)
        throw std::runtime_error("AES: libcrypto failed");
    Run(m_encryptCbc.get(), in, out, length);
    std::memcpy(chain, out + length - kBlockSize, kBlockSize);
}

void AES::DecryptCBC(const unsigned char* in, unsigned char* out, size_t length,
                     unsigned char* chain) {
    length -= length % kBlockSize;
    if (length == 0) return;
    if (!m_decryptCbc) throw std::logic_error("AES used before SetKey");
    if (EVP_CipherInit_ex2(m_decryptCbc.get(), nullptr, nullptr, chain, -1, nullptr) != 1)
        throw std::runtime_error("AES: libcrypto failed");
    // The last ciphertext block chains on; in and out may be the same buffer.
    unsigned char last[kBlockSize];
    std::memcpy(last, in + length - kBlockSize, kBlockSize);
    Run(m_decryptCbc.get(), in, out, length);
    std::memcpy(chain, last, kBlockSize);
}

}  // namespace Tresora::Security

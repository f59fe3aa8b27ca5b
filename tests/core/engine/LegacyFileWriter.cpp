/*
 * Builds an encrypted file in memory as enciphered contents, a key check and a trailer of
 * separated text fields that ends in a length and a tag. One cipher, keyed from the password,
 * enciphers the check, the contents and the stored name, and each of the three starts again from
 * the same iv. The fields are computed from the input unless the caller gives its own value.
 */
#include "tests/core/engine/LegacyFileWriter.h"

#include <stdio.h>

#include <memory>
#include <stdexcept>

#include "core/crypto/CipherFactory.h"
#include "core/settings/CipherSettings.h"

namespace EngineTest {

using Tresora::Security::CipherFactory;
using Tresora::Security::CipherSettings;
using Tresora::Security::IBlockCipher;

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string FromHex(const std::string& hex) {
    std::string out;
    // Takes two digits at a time and drops an odd last one; std::stoi throws when a pair does not
    // start with a hex digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string DeriveKey(int cipherId, int hashId, int keyLength, int version,
                      const std::string& password) {
    CipherSettings s(cipherId, hashId, keyLength, version);
    CipherFactory factory;
    auto key = factory.CreateKey(s, password, true);
    return std::string(reinterpret_cast<const char*>(key->GetKey()), size_t(keyLength));
}

namespace {

// Whole blocks, chained from iv when cbc, else each alone.
std::string Encipher(IBlockCipher& cipher, std::string data, bool cbc, const unsigned char* iv) {
    const size_t bs = size_t(cipher.GetBlockSize());
    if (data.size() % bs) throw std::logic_error("not whole blocks");
    // Copied even without chaining, so iv must hold at least one block in both modes.
    std::string previous(reinterpret_cast<const char*>(iv), bs);
    for (size_t at = 0; at < data.size(); at += bs) {
        unsigned char block[16];
        for (size_t i = 0; i < bs; ++i)
            block[i] = (unsigned char)data[at + i] ^ (cbc ? (unsigned char)previous[i] : 0);
        cipher.Encrypt(block, block, uint32_t(bs));
        data.replace(at, bs, reinterpret_cast<const char*>(block), bs);
        previous.assign(reinterpret_cast<const char*>(block), bs);
    }
    return data;
}

}  // namespace

std::string BuildEncryptedFile(const LegacyFile& f) {
    const bool cbc = f.version >= 3;
    const size_t k = size_t(f.keyLength);
    std::string key = DeriveKey(f.cipherId, f.hashId, f.keyLength, f.version, f.password);
    CipherSettings s(f.cipherId, f.hashId, f.keyLength, f.version);
    auto cipher = CipherFactory().CreateCipher(s);
    cipher->SetKey(reinterpret_cast<const unsigned char*>(key.data()), uint32_t(k));

    // The check is the key enciphered under itself, unchained in every version, so a reader can
    // test a password without touching the contents.
    std::string check = Encipher(*cipher, key, false, f.iv);
    const size_t n = f.plaintext.size();
    // Contents that already fill 16-byte units get no padding: 20 bytes get 12 bytes of value 12,
    // while 32 bytes or none get nothing.
    const int pad = n % 16 ? int(16 - n % 16) : 0;
    std::string body = Encipher(*cipher, f.plaintext + std::string(size_t(pad), char(pad)), cbc, f.iv);

    std::string name;
    // The name's length goes first, low byte first. "file.txt" gives 08 00 and 8 letters, 10 bytes
    // in all, so 6 bytes of value 6 follow.
    name += char(f.name.size() & 0xFF);
    name += char(f.name.size() >> 8);
    name += f.name;
    size_t namePad = 16 - name.size() % 16;
    if (namePad != 16) name += std::string(namePad, char(namePad));
    name = ToHex(Encipher(*cipher, name, cbc, f.iv));

    const char sep = char(f.separator >= 0 ? f.separator : (f.version >= 5 ? ',' : 0xA9));
    auto num = [](int64_t v) { return std::to_string(v); };
    std::string text;
    text += sep + ToHex(std::string(reinterpret_cast<const char*>(f.iv), 16));
    text += sep + (f.version >= 4 ? ToHex(f.hint) : f.hint);
    text += sep + name;
    // A given field changes only what the trailer claims; the contents keep their real size and
    // padding.
    text += sep + num(f.sizeField.value_or(int64_t(n)));
    text += sep + num(f.padField.value_or(pad));
    text += sep + num(f.versionField.value_or(f.version));
    text += sep + num(f.cipherId) + sep + num(f.hashId) + sep + num(f.keyLength) + sep + "0" + sep;
    std::string storedCheck = cbc ? ToHex(check) : check;
    char tail[16];
    // Counts from the check to the end of the file; the 10 stands for these 4 characters, a
    // separator and the 5 of the tag. In version 6 with a 32-byte key, 20 bytes of contents,
    // "file.txt" and no hint, that is 64 + 85 + 10, written as " 159".
    snprintf(tail, sizeof tail, "%4d", int(storedCheck.size() + text.size() + 10));
    return body + storedCheck + text + tail + sep + "<tkk>";
}

}  // namespace EngineTest

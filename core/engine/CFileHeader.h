#pragma once
// The trailer of an encrypted ".t2p" file. The file is the enciphered body, then the key-check
// block, then a text trailer:
//   S iv S hint S encrypted-name S size S pad S version S cipher S hash S keylength S 0 S len S <tkk>
// where S is ',' (versions 5 and 6) or 0xA9 (versions 3 and 4; versions 1 and 2 may also use
// ',' or '@'), len is the trailer length T in "%4d" (from the first key-check byte to the
// tag), the key check is 2K hexadecimal characters (K raw bytes before version 3) and the hint
// is hexadecimal from version 4. Versions 1 to 6 are read; version 6 is written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "core/settings/CipherSettings.h"
#include "platform/File.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

class IBlockCipher;

class CFileHeader {
public:
    static constexpr unsigned char kLegacySeparator = 0xA9;
    static constexpr const char* kTag = "<tkk>";
    static constexpr int32_t kTagLength = 5;
    // Length field, separator and tag: the last ten bytes of every encrypted file.
    static constexpr int32_t kFixedTail = 10;
    // The length field has four digits.
    static constexpr int32_t kMaxTrailerLength = 9999;
    // The reader decodes a hint into 512 bytes, the last one a terminating zero.
    static constexpr size_t kMaxHintBytes = 511;
    static constexpr int32_t kMaxKeyLength = 128;

    // Empty: version 6, separator 0xA9, no key check.
    CFileHeader();
    // For writing: the key check (keyLength bytes) is copied.
    CFileHeader(const CString& hint, const unsigned char* keyCheck, const CString& encryptedName,
                int64_t originalSize, int32_t padCount, int32_t version, int32_t cipherId,
                int32_t hashId, int32_t keyLength, const CString& ivHex);
    virtual ~CFileHeader();
    CFileHeader(const CFileHeader&) = default;
    CFileHeader& operator=(const CFileHeader&) = default;

    // Reads the trailer of an open file from its end. False, with nothing read beyond the
    // file, when the file is shorter than ten bytes or its length field is not a number from
    // ten up to the file's length. Leaves the file position at the end.
    bool Read(CFile& file);
    // Fills the fields from exactly length bytes of trailer text (key check first).
    void Parse(const char* text, size_t length);
    // The trailer text from the separator before the vector to the tag (everything but the
    // key check, which the writer puts first). Encodes the hint in hexadecimal from version 4.
    CString BuildTrailer();

    const CString& GetEncryptedName() const { return encryptedName; }
    int64_t GetOriginalSize() const { return originalSize; }
    int32_t GetPadCount() const { return padCount; }
    int32_t GetVersion() const { return version; }
    int32_t GetCipherId() const { return cipherId; }
    int32_t GetHashId() const { return hashId; }
    const CString& GetIV() const { return ivHex; }
    // The key length field, or 16 when it is 0.
    int32_t GetKeyLength() const { return keyLength == 0 ? 16 : keyLength; }
    int32_t GetKeyLengthField() const { return keyLength; }
    int32_t GetTrailerLength() const { return trailerLength; }
    char GetSeparator() const { return separator; }
    // The stored key check (empty when the trailer did not hold a usable one).
    const std::vector<unsigned char>& GetKeyCheck() const { return keyCheck; }
    // The password hint as UTF-8: hexadecimal decoded from version 4 (at most 511 bytes, up
    // to the first zero byte, as far as the digits go); a hint that is not UTF-8 is read as
    // Windows-1252.
    CString GetHint() const;
    // The raw hint field (hexadecimal from version 4 once the header was built or parsed).
    const CString& GetHintField() const { return hint; }
    // The settings that the trailer names, validated (out-of-range settings become this
    // machine's defaults), with the original size.
    CipherSettings GetCipherSettings() const;

    // Deciphers the stored key check with a keyed cipher. out receives at least 128 bytes
    // (zero beyond what was deciphered); the first keyLength field bytes are the result.
    void DecryptKeyCheck(IBlockCipher& cipher, Platform::WipedBytes& out) const;
    // Derives the key of password with the header's own settings and deciphers the key check
    // with it. False when those settings name a key longer than their hash gives.
    bool DecryptKeyCheck(const CString& password, Platform::WipedBytes& out) const;

private:
    bool ParseBySeparator(const char* text, size_t length);
    void ParseByCounting(const char* text, size_t length);
    void TakeKeyCheck(const char* text, size_t length);
    void ApplyLegacyRules(bool atSeparator);

    CString hint;
    std::vector<unsigned char> keyCheck;
    CString encryptedName;
    int64_t originalSize = 0;
    int32_t padCount = 0;
    int32_t version = CipherSettings::kCurrentVersion;
    int32_t cipherId = 0;
    int32_t hashId = 0;
    int32_t keyLength = 0;
    int32_t reserved = 0;
    CString ivHex;
    char separator = char(kLegacySeparator);
    int32_t trailerLength = 0;
    bool hintIsHex = false;  // BuildTrailer encodes the hint once
};

// The settings of an encrypted file from its trailer; the version 2 Blowfish/MD5 settings
// when it has no usable trailer. Throws CFileException when the file cannot be opened.
CipherSettings ReadCipherSettings(const CString& path);
// The same for a file the caller holds open (its position ends at the end).
CipherSettings ReadCipherSettings(CFile& file);

}  // namespace Tresora::Security

#include "core/engine/CFileHeader.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <limits>

#include "core/crypto/CipherFactory.h"
#include "core/engine/EngineFileOps.h"
#include "core/crypto/IBlockCipher.h"

namespace Tresora::Security {

namespace {

bool IsSeparator(unsigned char c) { return c == ',' || c == CFileHeader::kLegacySeparator || c == '@'; }

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decimal conversion as the trailer's numbers were always read: leading blanks skipped, an
// optional sign, digits up to the first other character; no digits give 0. Saturates instead
// of overflowing.
int64_t ToInt64(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    uint64_t v = 0;
    const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + uint64_t(s[i] - '0');
        if (v > limit) v = limit;  // stays saturated for the following digits
    }
    return negative ? -int64_t(v) : int64_t(v);
}

int32_t ToInt32(std::string_view s) {
    int64_t v = ToInt64(s);
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// A field the writer produced: blanks, an optional minus sign, at least one digit.
bool IsNumberField(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && s[i] == '-') ++i;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

bool IsHexField(std::string_view s) {
    return std::all_of(s.begin(), s.end(), IsHexDigit);
}

CString AsUtf8(const CString& text) {
    return Platform::IsValidUtf8(text) ? text : Platform::Windows1252ToUtf8(text);
}

}  // namespace

CFileHeader::CFileHeader() = default;

CFileHeader::CFileHeader(const CString& hint_, const unsigned char* keyCheck_,
                         const CString& encryptedName_, int64_t originalSize_, int32_t padCount_,
                         int32_t version_, int32_t cipherId_, int32_t hashId_, int32_t keyLength_,
                         const CString& ivHex_)
    : hint(hint_),
      encryptedName(encryptedName_),
      originalSize(originalSize_),
      padCount(padCount_),
      version(version_),
      cipherId(cipherId_),
      hashId(hashId_),
      keyLength(keyLength_),
      ivHex(ivHex_),
      separator(',') {
    if (keyCheck_ && keyLength_ > 0 && keyLength_ <= kMaxKeyLength)
        keyCheck.assign(keyCheck_, keyCheck_ + keyLength_);
}

CFileHeader::~CFileHeader() = default;

CString CFileHeader::BuildTrailer() {
    separator = version < 5 ? char(kLegacySeparator) : ',';
    if (version >= 4 && !hintIsHex) {
        hint = BytesToHex(reinterpret_cast<const unsigned char*>(hint.data()), hint.size());
        hintIsHex = true;
    }
    char numbers[160];
    snprintf(numbers, sizeof numbers, "%lld%c%d%c%d%c%d%c%d%c%d%c%d%c", (long long)originalSize,
             separator, padCount, separator, version, separator, cipherId, separator, hashId,
             separator, keyLength, separator, reserved, separator);
    CString text;
    text += separator;
    text += ivHex;
    text += separator;
    text += hint;
    text += separator;
    text += encryptedName;
    text += separator;
    text += numbers;
    char tail[32];
    snprintf(tail, sizeof tail, "%4d%c%s", int(2 * int64_t(keyLength) + int64_t(text.size()) + 10),
             separator, kTag);
    text += tail;
    return text;
}

bool CFileHeader::Read(CFile& file) {
    int64_t length = file.GetLength();
    if (length < kFixedTail) {
        file.SeekToEnd();
        return false;
    }
    char field[5] = {};
    file.Seek(length - kFixedTail, CFile::begin);
    file.ReadExact(field, 4);
    int64_t t = ToInt64(std::string_view(field, 4));
    if (t < kFixedTail || t > length) {
        file.SeekToEnd();
        return false;
    }
    std::vector<char> text(size_t(t) + 1, 0);
    file.Seek(length - t, CFile::begin);
    file.ReadExact(text.data(), size_t(t));
    Parse(text.data(), size_t(t));
    trailerLength = int32_t(t);
    return true;
}

void CFileHeader::Parse(const char* text, size_t length) {
    hint.clear();
    keyCheck.clear();
    encryptedName.clear();
    ivHex.clear();
    originalSize = 0;
    padCount = version = cipherId = hashId = keyLength = reserved = 0;
    if (!ParseBySeparator(text, length)) ParseByCounting(text, length);
    separator = ',';
    hintIsHex = version >= 4;
}

// The trailer as its writer laid it out: the separator is the byte before the tag, the nine
// fields behind the hint hold no separator, and the key check has exactly its length. A hint
// of versions 1 to 3 may then hold any separator character.
bool CFileHeader::ParseBySeparator(const char* text, size_t length) {
    if (length < size_t(kFixedTail) || memcmp(text + length - kTagLength, kTag, kTagLength) != 0)
        return false;
    const unsigned char sep = (unsigned char)text[length - kTagLength - 1];
    if (!IsSeparator(sep)) return false;

    // Separators in front of the tag, the length field, reserved, key length, hash, cipher,
    // version, pad count, size and name, found from the end.
    size_t cuts[10];
    size_t end = length - kTagLength - 1;
    cuts[0] = end;
    for (int k = 1; k < 10; ++k) {
        size_t p = cuts[k - 1];
        while (p > 0 && (unsigned char)text[p - 1] != sep) --p;
        if (p == 0) return false;
        cuts[k] = p - 1;
    }
    auto field = [&](int k) {  // the field between cut k and cut k-1
        return std::string_view(text + cuts[k] + 1, cuts[k - 1] - cuts[k] - 1);
    };
    for (int k = 1; k <= 8; ++k)
        if (!IsNumberField(field(k))) return false;
    if (!IsHexField(field(9))) return false;

    reserved = ToInt32(field(2));
    keyLength = ToInt32(field(3));
    hashId = ToInt32(field(4));
    cipherId = ToInt32(field(5));
    version = ToInt32(field(6));
    padCount = ToInt32(field(7));
    originalSize = ToInt64(field(8));
    encryptedName = CString(field(9));
    ApplyLegacyRules(sep == '@');

    const char* front = text;
    const size_t frontLength = cuts[9];
    if (version >= 3) {
        // key check (2K hex) S vector S hint: the vector is hexadecimal, so the hint is all
        // that follows the separator behind it.
        size_t k2 = keyLength > 0 && keyLength <= kMaxKeyLength ? size_t(keyLength) * 2 : 0;
        const void* ivEnd = nullptr;
        if (k2 > 0 && k2 < frontLength && (unsigned char)front[k2] == sep)
            ivEnd = memchr(front + k2 + 1, sep, frontLength - k2 - 1);
        if (ivEnd) {
            size_t ivStop = size_t(static_cast<const char*>(ivEnd) - front);
            ivHex.assign(front + k2 + 1, ivStop - k2 - 1);
            hint.assign(front + ivStop + 1, frontLength - ivStop - 1);
        } else {
            // Not the layout of a writer: the last two fields are the vector and the hint.
            std::vector<std::string_view> parts;
            size_t start = 0;
            for (size_t i = 0; i <= frontLength; ++i) {
                if (i == frontLength || (unsigned char)front[i] == sep) {
                    parts.emplace_back(front + start, i - start);
                    start = i + 1;
                }
            }
            if (parts.size() >= 2) hint = CString(parts[parts.size() - 1]);
            if (parts.size() >= 3) ivHex = CString(parts[parts.size() - 2]);
        }
        TakeKeyCheck(front, frontLength);
    } else {
        // Raw key check of K bytes (it may hold any byte), then the hint as the last field.
        TakeKeyCheck(front, frontLength);
        size_t k = keyCheck.empty() ? 0 : keyCheck.size();
        for (size_t p = frontLength; p > k; --p) {
            if ((unsigned char)front[p - 1] == sep) {
                hint.assign(front + p, frontLength - p);
                break;
            }
        }
    }
    return true;
}

// The fields counted from the end after every 0xA9 and '@' became ','; for trailers that are
// not in a writer's layout.
void CFileHeader::ParseByCounting(const char* text, size_t length) {
    CString copy(text, length);
    bool at = false;
    for (char& c : copy) {
        if ((unsigned char)c == kLegacySeparator) c = ',';
        else if (c == '@') c = ',', at = true;
    }
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i <= copy.size(); ++i) {
        if (i == copy.size() || copy[i] == ',') {
            fields.emplace_back(copy.data() + start, i - start);
            start = i + 1;
        }
    }
    const int64_t n = int64_t(fields.size()) - 1;  // the number of separators
    auto field = [&](int64_t i) { return i < 0 ? std::string_view() : fields[size_t(i)]; };
    reserved = ToInt32(field(n - 2));
    keyLength = ToInt32(field(n - 3));
    hashId = ToInt32(field(n - 4));
    cipherId = ToInt32(field(n - 5));
    version = ToInt32(field(n - 6));
    padCount = ToInt32(field(n - 7));
    originalSize = ToInt64(field(n - 8));
    encryptedName = CString(field(n - 9));
    hint = CString(field(n - 10));
    ApplyLegacyRules(at);
    if (version > 2) ivHex = CString(field(n - 11));
    TakeKeyCheck(text, length);
}

void CFileHeader::ApplyLegacyRules(bool atSeparator) {
    if (version < 2 || atSeparator) {
        keyLength = 16;
        version = 1;
        cipherId = 0;
    }
}

// The key check from the start of the trailer: K raw bytes before version 3, 2K hexadecimal
// characters after. A key length out of range or a key check cut short leaves it empty; a
// hexadecimal fault keeps the bytes converted before it.
void CFileHeader::TakeKeyCheck(const char* text, size_t available) {
    keyCheck.clear();
    if (keyLength <= 0 || keyLength > kMaxKeyLength) return;
    const size_t k = size_t(keyLength);
    if (version < 3) {
        if (available < k) return;
        keyCheck.assign(text, text + k);
        return;
    }
    if (available < 2 * k) return;
    keyCheck.assign(k, 0);
    for (size_t i = 0; i < k; ++i)
        if (!HexToBytes(text + 2 * i, &keyCheck[i], 2)) break;
}

CString CFileHeader::GetHint() const {
    if (version < 4) return AsUtf8(hint);
    unsigned char buffer[kMaxHintBytes + 1] = {};
    size_t pairs = std::min(hint.size() / 2, kMaxHintBytes);
    size_t done = 0;
    for (; done < pairs; ++done)
        if (!HexToBytes(hint.data() + 2 * done, buffer + done, 2)) break;
    size_t used = strnlen(reinterpret_cast<const char*>(buffer), done);
    return AsUtf8(CString(reinterpret_cast<const char*>(buffer), used));
}

CipherSettings CFileHeader::GetCipherSettings() const {
    CipherSettings s(cipherId, hashId, GetKeyLength(), version);
    s.SetOriginalSize(originalSize);
    return s;
}

void CFileHeader::DecryptKeyCheck(IBlockCipher& cipher, Platform::WipedBytes& out) const {
    const size_t stored = keyCheck.size();
    const size_t room = std::max<size_t>((stored + 15) / 16 * 16, size_t(kMaxKeyLength));
    out.assign(room, 0);
    if (stored == 0) return;
    std::vector<unsigned char> in(room, 0);
    std::copy(keyCheck.begin(), keyCheck.end(), in.begin());
    cipher.Decrypt(in.data(), out.data(), uint32_t(stored));
}

bool CFileHeader::DecryptKeyCheck(const CString& password, Platform::WipedBytes& out) const {
    CipherSettings s(cipherId, hashId, keyLength, version);
    CipherFactory factory;
    std::unique_ptr<IKeyBase> key = factory.CreateKey(s, password, true);
    std::unique_ptr<IBlockCipher> cipher = factory.CreateCipher(s);
    if (!key || !cipher || size_t(s.GetKeyLength()) > key->GetKeySize()) {
        out.assign(kMaxKeyLength, 0);
        return false;
    }
    cipher->SetKey(key->GetKey(), uint32_t(s.GetKeyLength()));
    DecryptKeyCheck(*cipher, out);
    return true;
}

CipherSettings ReadCipherSettings(CFile& file) {
    CFileHeader header;
    if (header.Read(file)) return header.GetCipherSettings();
    return CipherSettings(CipherBlowfish, HashMD5, 16, 2);
}

CipherSettings ReadCipherSettings(const CString& path) {
    CFile file;
    CFileException error(CFileException::none, 0, path);
    if (!EngineFileOps::OpenForReading(path, file, &error)) throw error;
    return ReadCipherSettings(file);
}

}  // namespace Tresora::Security

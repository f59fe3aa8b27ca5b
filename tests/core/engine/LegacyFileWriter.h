#pragma once
// A small writer of encrypted files in every format version (1 to 6), written from the layout
// alone, so the reader can be tried on files that the engine's own writer never makes: the
// versions 1 and 2 with raw key checks and each block enciphered alone, versions 3 and 4 with
// 0xA9 separators and a text hint, Windows-1252 names and hints, and deliberately wrong
// fields.
#include <cstdint>
#include <optional>
#include <string>

namespace EngineTest {

struct LegacyFile {
    int version = 6;
    int cipherId = 1;
    int hashId = 2;
    int keyLength = 32;
    std::string password;   // the bytes the key is derived from
    std::string plaintext;
    std::string name = "file.txt";  // the stored original name, as bytes
    std::string hint;               // the stored hint, as bytes
    int separator = -1;             // -1: the version's own (',' from 5, 0xA9 before)
    unsigned char iv[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                            0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
    // Fields written as given instead of as computed.
    std::optional<int64_t> sizeField;
    std::optional<int> padField;
    std::optional<int> versionField;
};

// The whole encrypted file.
std::string BuildEncryptedFile(const LegacyFile& f);

// The key the file's settings derive from a password (strengthened from version 3).
std::string DeriveKey(int cipherId, int hashId, int keyLength, int version,
                      const std::string& password);

std::string ToHex(const std::string& bytes);
std::string FromHex(const std::string& hex);

}  // namespace EngineTest

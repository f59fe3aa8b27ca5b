/*
 * Runs one file through a fresh encrypting or decrypting engine and returns the result code
 * together with the path and hint as the engine left them. An optional callback receives the
 * engine before it starts, so a test can set options or hooks on it. Around these calls stand
 * repeatable test data, a folder listing to compare with, and a recorder that has to be alive
 * while an engine runs in order to catch its prompts.
 */
#pragma once
// Helpers shared by the engine's tests: running one file through an engine, folder listings,
// and the settings of the two ciphers.
#include <dirent.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/CipherSettings.h"
#include "platform/File.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"
#include "platform/Prompt.h"

namespace EngineTest {

using Tresora::Security::CipherSettings;
using Tresora::Security::FileCipher;
using Tresora::Security::FileDecryptor;
using Tresora::Security::FileEncryptor;

// The arguments are cipher id, hash id, key length in bytes and format version, so the two
// settings differ in the cipher id alone.
inline CipherSettings Aes() { return CipherSettings(1, 2, 32, 6); }
inline CipherSettings Blowfish() { return CipherSettings(0, 2, 32, 6); }

struct Outcome {
    int code = 0;
    std::string path;  // the path argument after the call
    std::string hint;  // the hint argument after the call
};

using Configure = std::function<void(FileCipher&)>;

inline Outcome Encrypt(const std::string& path, const std::string& password = "secret",
                       const CipherSettings& settings = Aes(), const std::string& hint = "",
                       const Configure& configure = {}, const std::string& destination = "",
                       bool obfuscate = false) {
    CFile file;
    FileEncryptor engine(&file, obfuscate, password, settings);
    if (configure) configure(engine);
    // Set after configure has run, so the destination argument decides this flag whatever the
    // callback did.
    engine.toDestination = !destination.empty();
    // The engine changes these copies, and the caller's strings stay as they were.
    Outcome o{0, path, hint};
    o.code = engine.ProcessFile(o.path, o.hint, false, destination);
    return o;
}

inline Outcome Decrypt(const std::string& path, const std::string& password = "secret",
                       bool overwrite = false, const Configure& configure = {},
                       const std::string& destination = "") {
    CFile file;
    FileDecryptor engine(&file, 0, password);
    if (configure) configure(engine);
    engine.toDestination = !destination.empty();
    Outcome o{0, path, ""};
    o.code = engine.ProcessFile(o.path, o.hint, overwrite, destination);
    return o;
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string Pattern(size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    // The state of this xorshift generator must not be zero, or every byte would be zero. Seed 7
    // starts it at 1401181144, and the same seed and length give the same bytes on each run.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        s[i] = char(x);
    }
    return s;
}

// Records every prompt and answers No unless told otherwise.
struct PromptRecorder {
    std::shared_ptr<Tresora::Platform::ScriptedPrompt> prompt =
        std::make_shared<Tresora::Platform::ScriptedPrompt>(Tresora::Platform::PromptAnswer::No);
    // Built from prompt, so it has to be declared after it.
    Tresora::Platform::ScopedPrompt scope{prompt};
};

}  // namespace EngineTest

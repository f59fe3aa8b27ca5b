#pragma once
// The switches of one run of Tresora2CL, as parsed from its arguments.
#include <vector>

#include "platform/CString.h"
#include "platform/Secret.h"

class CommandOptions {
public:
    CommandOptions() = default;
    CommandOptions(const CommandOptions&) = delete;
    CommandOptions& operator=(const CommandOptions&) = delete;

    CString mode;       // "encrypt", "decrypt", "shred", or empty
    Tresora::Platform::Secret password;
    CString hint;
    CString obfuscate;  // the text after "-o"
    CString readOnly;   // the text after "-r"
    std::vector<CString> folders;
    std::vector<CString> files;
    CString log;        // the text after "-log:", lower-cased
};

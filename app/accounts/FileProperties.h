#pragma once
// What the properties window shows of one library file.
#include <cstdint>

#include "platform/CString.h"

namespace Tresora::Accounts {

struct FileProperties {
    bool found = false;
    CString name = "-", folder = "-", size = "-";
    int64_t bytes = 0;
    bool readOnly = false, system = false, hidden = false;
    bool encrypted = false;  // carries the encrypted-file trailer tag
    CString state = "-", hint = "-", algorithm = "-", cipherMode = "-", hashAlgorithm = "-",
            version = "-";
};

// From lstat (the size in full 64 bits, as the library list shows sizes): read-only = owner's write bit clear, hidden = leading ".", system = neither a
// regular file nor a folder. An encrypted file whose trailer cannot be read shows "Encrypted"
// and "-" for the trailer's values.
FileProperties ComputeProperties(const CString& path);

}  // namespace Tresora::Accounts

#pragma once
// The Python oracle (oracle.py beside this file) and small byte helpers for the tests.
#include <string>
#include <vector>

#include "platform/Process.h"

namespace LibraryTest {

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Runs oracle.py with the arguments; its standard output, or "ERROR" when it failed.
inline std::string Oracle(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"python3", std::string(TRESORA_TEST_DATA) + "/oracle.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    const int code = Tresora::Platform::RunProcess(argv, out, size_t{64} << 20);
    return code == 0 ? out : "ERROR";
}

}  // namespace LibraryTest

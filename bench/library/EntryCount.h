#pragma once
// The entry count a library benchmark runs with: its first argument (100000, 1000000, ...),
// else the default.
#include <cstdio>
#include <cstdlib>

namespace LibraryBenchArgs {

inline size_t EntryCount(int argc, char** argv, size_t fallback = 100000) {
    if (argc < 2) return fallback;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(argv[1], &end, 10);
    if (!end || *end || n == 0) {
        std::fprintf(stderr, "usage: %s [entries]\n", argv[0]);
        std::exit(2);
    }
    return size_t(n);
}

}  // namespace LibraryBenchArgs

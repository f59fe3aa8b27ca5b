// A stand-in for the Extractor program: appended with an archive it reads its own file through
// /proc/self/exe and lists what it carries. Its parser is independent of the writer's code.
//
// Output: "hint <text>", "count <n>", then one line per entry in directory order:
// "<offset> <size> <name> <sum of the data bytes>".
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
uint64_t LE(const std::vector<unsigned char>& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + size_t(i));
    return v;
}
}  // namespace

int main() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), {});
    if (f.size() < 270 || std::memcmp(f.data() + f.size() - 10, "!TRESORA2!", 10) != 0) {
        std::puts("no archive");
        return 3;
    }
    size_t end = f.size();
    std::string hint(reinterpret_cast<const char*>(f.data() + end - 266));
    uint32_t count = uint32_t(LE(f, end - 270, 4));
    std::printf("hint %s\ncount %u\n", hint.c_str(), count);

    struct Entry { uint64_t offset, size; std::string name; };
    std::vector<Entry> entries;
    size_t pos = end - 270;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t len = uint32_t(LE(f, pos - 4, 4));
        pos -= 4 + len;
        std::string name(reinterpret_cast<const char*>(f.data() + pos), len);
        uint64_t size = LE(f, pos - 8, 8);
        uint64_t offset = LE(f, pos - 16, 8);
        pos -= 16;
        entries.insert(entries.begin(), Entry{offset, size, name});
    }
    for (const Entry& e : entries) {
        uint32_t sum = 0;
        for (uint64_t k = 0; k < e.size; ++k) sum += f.at(e.offset + k);
        std::printf("%llu %llu %s %u\n", (unsigned long long)e.offset, (unsigned long long)e.size,
                    e.name.c_str(), sum);
    }
    return 0;
}

// Build tool: makes the stub of the self-extracting files from the first stage (the Extractor
// program) and the wizard's shared library.
//
//   tresora_sfx_pack FIRST_STAGE WIZARD OUTPUT [--bundle SONAME]...
//
// Every library the wizard needs and a desktop does not have travels in the bundle: what the
// loader finds for the wizard, less what GTK 3 itself brings (GTK, GLib, X11 and Wayland,
// fontconfig, freetype and their own needs), the C and C++ runtimes and what the first stage
// itself needs. --bundle names a
// library of GTK's that other distributions ship under another name (Debian's libjpeg.so.62
// is Ubuntu's libjpeg.so.8): it travels too. The bundle lists the files in the order the first
// stage loads them: each after the bundled libraries it needs, those that need GTK last.
#include <elf.h>
#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "extractor/SfxBundle.h"
#include "platform/Process.h"

using Tresora::Utils::SfxBundleRecord;
using Tresora::Utils::SfxPayloadKind;

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::cerr << "tresora_sfx_pack: " << why << "\n";
    std::exit(1);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// soname -> path of every library the loader finds for file, in the order it loads them.
std::vector<std::pair<std::string, std::string>> Closure(const std::string& file) {
    CString out;
    if (Tresora::Platform::RunProcess({"ldd", file}, out, size_t(16) << 20) != 0)
        Fail("ldd failed on " + file);
    std::vector<std::pair<std::string, std::string>> libraries;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, arrow, path;
        words >> name >> arrow >> path;
        if (arrow != "=>") continue;  // the vDSO and the loader itself
        if (path == "not") Fail(file + " needs " + name + ", which is not installed");
        libraries.emplace_back(name, path);
    }
    return libraries;
}

// What the dynamic section of a 64-bit ELF file says: the libraries it needs and the highest
// versions of the C and C++ runtimes it asks for.
struct ElfNeeds {
    std::vector<std::string> needed;
    std::vector<std::string> versions;
};

ElfNeeds ReadNeeds(const std::string& path) {
    const std::string bytes = ReadFile(path);
    auto at = [&](uint64_t offset, uint64_t size) {
        if (offset > bytes.size() || size > bytes.size() - offset) Fail(path + ": not an ELF file");
        return bytes.data() + offset;
    };
    Elf64_Ehdr header;
    std::memcpy(&header, at(0, sizeof header), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        Fail(path + ": not a 64-bit ELF file");
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!sections.empty())
        std::memcpy(sections.data(), at(header.e_shoff, sizeof(Elf64_Shdr) * sections.size()),
                    sizeof(Elf64_Shdr) * sections.size());
    auto text = [&](const Elf64_Shdr& strings, uint64_t offset) {
        const char* begin = at(strings.sh_offset, strings.sh_size);
        if (offset >= strings.sh_size) Fail(path + ": damaged string table");
        return std::string(begin + offset, strnlen(begin + offset, strings.sh_size - offset));
    };
    ElfNeeds needs;
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[s.sh_link];
        if (s.sh_type == SHT_DYNAMIC) {
            for (uint64_t o = 0; o + sizeof(Elf64_Dyn) <= s.sh_size; o += sizeof(Elf64_Dyn)) {
                Elf64_Dyn d;
                std::memcpy(&d, at(s.sh_offset + o, sizeof d), sizeof d);
                if (d.d_tag == DT_NEEDED) needs.needed.push_back(text(strings, d.d_un.d_val));
            }
        } else if (s.sh_type == SHT_GNU_verneed) {
            uint64_t o = s.sh_offset;
            for (;;) {
                Elf64_Verneed need;
                std::memcpy(&need, at(o, sizeof need), sizeof need);
                uint64_t a = o + need.vn_aux;
                for (unsigned i = 0; i < need.vn_cnt; ++i) {
                    Elf64_Vernaux aux;
                    std::memcpy(&aux, at(a, sizeof aux), sizeof aux);
                    needs.versions.push_back(text(strings, aux.vna_name));
                    if (aux.vna_next == 0) break;
                    a += aux.vna_next;
                }
                if (need.vn_next == 0) break;
                o += need.vn_next;
            }
        }
    }
    return needs;
}

// "2.34" and "2.4" compare as numbers, part by part.
bool OlderVersion(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    for (;;) {
        long p = -1, q = -1;
        char dot;
        if (!(x >> p)) p = -1;
        if (!(y >> q)) q = -1;
        if (p != q) return p < q;
        if (p < 0) return false;
        x >> dot;
        y >> dot;
    }
}

// The highest version with prefix ("GLIBC_") among versions, without the prefix.
void KeepHighest(const std::vector<std::string>& versions, const std::string& prefix,
                 std::string& highest) {
    for (const std::string& v : versions) {
        if (v.rfind(prefix, 0) != 0) continue;
        const std::string number = v.substr(prefix.size());
        if (number.empty() || !std::isdigit(static_cast<unsigned char>(number[0]))) continue;
        if (highest.empty() || OlderVersion(highest, number)) highest = number;
    }
}

void PutLE(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

void AddFile(std::string& payload, SfxPayloadKind kind, const std::string& name,
             const std::string& bytes) {
    PutLE(payload, uint64_t(kind), 1);
    PutLE(payload, name.size(), 2);
    payload += name;
    PutLE(payload, bytes.size(), 8);
    payload += bytes;
}

std::string Compress(const std::string& payload) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 9 | LZMA_PRESET_EXTREME)) Fail("no xz preset 9e");
    lzma_filter filters[] = {{LZMA_FILTER_X86, nullptr},
                             {LZMA_FILTER_LZMA2, &options},
                             {LZMA_VLI_UNKNOWN, nullptr}};
    std::string out(lzma_stream_buffer_bound(payload.size()), '\0');
    size_t used = 0;
    if (lzma_stream_buffer_encode(filters, LZMA_CHECK_CRC64, nullptr,
                                  reinterpret_cast<const uint8_t*>(payload.data()), payload.size(),
                                  reinterpret_cast<uint8_t*>(out.data()), &used,
                                  out.size()) != LZMA_OK)
        Fail("xz compression failed");
    out.resize(used);
    return out;
}

// Each library after the bundled ones it needs; those without GTK first. A library whose
// needs are never met is left out.
std::vector<std::string> LoadOrder(const std::map<std::string, std::vector<std::string>>& needs,
                                   const std::set<std::string>& overGtk) {
    std::vector<std::string> order;
    std::set<std::string> placed;
    for (bool gtkPass : {false, true}) {
        for (bool progress = true; progress;) {
            progress = false;
            for (const auto& [name, deps] : needs) {
                if (placed.count(name) || overGtk.count(name) != size_t(gtkPass)) continue;
                bool ready = std::all_of(deps.begin(), deps.end(), [&](const std::string& d) {
                    return !needs.count(d) || placed.count(d);
                });
                if (!ready) continue;
                order.push_back(name);
                placed.insert(name);
                progress = true;
            }
        }
    }
    return order;
}

// Fills the one bundle record of the first stage: where the bundle starts, its sizes and
// check, and the newest C and C++ library versions it needs.
void FillBundleRecord(std::string& stage, const std::string& firstStage, const std::string& bundle,
                      size_t payloadSize, const std::string& glibc, const std::string& glibcxx) {
    const std::string magic(Tresora::Utils::kSfxBundleMagic, sizeof Tresora::Utils::kSfxBundleMagic);
    const size_t at = stage.find(magic);
    if (at == std::string::npos || stage.find(magic, at + 1) != std::string::npos ||
        stage.size() - at < sizeof(SfxBundleRecord))
        Fail(firstStage + " does not hold exactly one bundle record");
    SfxBundleRecord record;
    std::memcpy(&record, stage.data() + at, sizeof record);
    record.filled = 1;
    record.bundleOffset = stage.size();
    record.bundleSize = bundle.size();
    record.payloadSize = payloadSize;
    record.check = lzma_crc64(reinterpret_cast<const uint8_t*>(bundle.data()), bundle.size(), 0);
    if (glibc.size() >= sizeof record.glibc || glibcxx.size() >= sizeof record.glibcxx)
        Fail("version names too long");
    std::memset(record.glibc, 0, sizeof record.glibc);
    std::memset(record.glibcxx, 0, sizeof record.glibcxx);
    std::memcpy(record.glibc, glibc.data(), glibc.size());
    std::memcpy(record.glibcxx, glibcxx.data(), glibcxx.size());
    std::memcpy(stage.data() + at, &record, sizeof record);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) Fail("usage: tresora_sfx_pack FIRST_STAGE WIZARD OUTPUT [--bundle SONAME]...");
    const std::string firstStage = argv[1], wizard = argv[2], output = argv[3];
    std::set<std::string> forced;
    for (int i = 4; i < argc; ++i) {
        if (std::string(argv[i]) != "--bundle" || i + 1 >= argc) Fail("bad argument " + std::string(argv[i]));
        forced.insert(argv[++i]);
    }

    const auto closure = Closure(wizard);
    std::map<std::string, std::string> paths(closure.begin(), closure.end());
    const std::string gtk = "libgtk-3.so.0";
    if (!paths.count(gtk)) Fail(wizard + " does not need " + gtk);
    std::set<std::string> desktop = {gtk, "libstdc++.so.6", "libgcc_s.so.1", "libc.so.6",
                                     "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1"};
    for (const auto& [name, path] : Closure(paths[gtk])) desktop.insert(name);
    // What the first stage itself is linked with (a sanitizer's runtime in a test build) is
    // loaded before the bundle: a second copy would clash.
    for (const auto& [name, path] : Closure(firstStage)) desktop.insert(name);

    // The bundled libraries and what each needs of the others.
    std::map<std::string, std::vector<std::string>> needs;
    std::set<std::string> overGtk;
    std::string glibc, glibcxx;
    for (const auto& [name, path] : closure) {
        if (desktop.count(name) && !forced.count(name)) continue;
        const ElfNeeds elf = ReadNeeds(path);
        needs[name] = elf.needed;
        KeepHighest(elf.versions, "GLIBC_", glibc);
        KeepHighest(elf.versions, "GLIBCXX_", glibcxx);
        for (const auto& [dependency, where] : Closure(path))
            if (dependency == gtk) overGtk.insert(name);
    }
    for (const std::string& name : forced)
        if (!needs.count(name)) Fail(name + " is not among the libraries the wizard loads");
    {
        const ElfNeeds elf = ReadNeeds(wizard);
        KeepHighest(elf.versions, "GLIBC_", glibc);
        KeepHighest(elf.versions, "GLIBCXX_", glibcxx);
    }

    const std::vector<std::string> order = LoadOrder(needs, overGtk);
    if (order.size() != needs.size()) Fail("the bundled libraries need each other in a circle");

    std::string payload;
    for (const std::string& name : order) {
        AddFile(payload, overGtk.count(name) ? SfxPayloadKind::LibraryOverGtk : SfxPayloadKind::Library,
                name, ReadFile(paths[name]));
        std::cout << "bundled " << name << "\n";
    }
    AddFile(payload, SfxPayloadKind::Program, "libTresoraExtractor.so", ReadFile(wizard));
    const std::string bundle = Compress(payload);

    std::string stage = ReadFile(firstStage);
    FillBundleRecord(stage, firstStage, bundle, payload.size(), glibc, glibcxx);

    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << stage << bundle;
        if (!out.flush()) Fail("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) Fail("cannot write " + output);
    std::cout << "stub " << stage.size() + bundle.size() << " bytes: first stage " << stage.size()
              << ", bundle " << bundle.size() << " (" << payload.size() << " unpacked); glibc "
              << glibc << ", GLIBCXX " << glibcxx << "\n";
    return 0;
}

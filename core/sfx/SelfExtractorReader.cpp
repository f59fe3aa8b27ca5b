// The reading side of the self-extracting archive, used by the Extractor program on its own
// file. Everything here reads bytes that anyone may have crafted: every size and position is
// checked against the file before it is used, and nothing is written outside the folder the
// user chose.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/sfx/SelfExtractor.h"
#include "platform/FdIo.h"
#include "platform/File.h"
#include "platform/Random.h"
#include "platform/UniqueFd.h"

namespace {

constexpr uint64_t kTailSize = 4 + SfxHintFieldSize + SfxMarkerSize;  // count, hint, marker
constexpr uint64_t kSmallestRecord = 8 + 8 + 4;                        // a record's fixed part

using Tresora::Platform::ReadFullyAt;
using Tresora::Platform::UniqueFd;
using Tresora::Platform::WriteFully;

uint64_t LE(const unsigned char* b, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

// Text stored by a writer: UTF-8, or Windows-1252 from files made on Windows.
CString StoredText(std::string_view bytes) {
    return Tresora::Platform::IsValidUtf8(bytes) ? CString(bytes)
                                                 : Tresora::Platform::Windows1252ToUtf8(bytes);
}

}  // namespace

void CSelfExtractor::ClearEntries() {
    entries.clear();
    entryCount = 0;
    directorySize = 0;
}

SfxResult CSelfExtractor::ReadDirectory(const CString& path) {
    ClearEntries();
    archivePath = path;
    CFile archive;
    if (!archive.Open(path, CFile::modeRead | CFile::shareDenyNone)) return SfxArchiveNotOpened;
    SfxResult r = ReadDirectoryFrom(archive);
    if (r != SfxOk) ClearEntries();
    return r;
}

SfxResult CSelfExtractor::ReadDirectoryFrom(CFile& archive) {
    const int fd = archive.GetHandle();
    struct stat st;
    if (::fstat(fd, &st) != 0) return SfxArchiveNotOpened;
    const uint64_t size = uint64_t(st.st_size);
    if (size < kTailSize) return SfxMarkerMissing;

    unsigned char marker[SfxMarkerSize];
    unsigned char countBytes[4];
    if (!ReadFullyAt(fd, size - SfxMarkerSize, marker, sizeof marker) ||
        !ReadFullyAt(fd, size - kTailSize, countBytes, sizeof countBytes))
        return SfxArchiveNotOpened;
    if (std::memcmp(marker, SfxMarker, SfxMarkerSize) != 0) return SfxMarkerMissing;
    const uint64_t count = LE(countBytes, 4);
    if (count == 0) return SfxNoEntries;
    // Every record takes at least its fixed part, so a count that cannot fit is refused
    // before anything is allocated or read.
    if (count > (size - kTailSize) / kSmallestRecord || count > uint64_t(INT32_MAX))
        return SfxDirectoryDamaged;

    entries.reserve(size_t(count));
    uint64_t back = kTailSize;  // bytes from the end of the file to the current record's end
    std::vector<unsigned char> name(SfxMaxNameLength);
    for (uint64_t i = 0; i < count; ++i) {
        unsigned char field[8];
        if (back + 4 > size) return SfxDirectoryDamaged;
        if (!ReadFullyAt(fd, size - back - 4, field, 4)) return SfxArchiveNotOpened;
        const uint64_t length = LE(field, 4);
        if (length > SfxMaxNameLength) return SfxDirectoryDamaged;
        if (back + 4 + length + 16 > size) return SfxDirectoryDamaged;
        back += 4 + length;
        if (!ReadFullyAt(fd, size - back, name.data(), size_t(length))) return SfxArchiveNotOpened;
        unsigned char numbers[16];
        back += 16;
        if (!ReadFullyAt(fd, size - back, numbers, sizeof numbers)) return SfxArchiveNotOpened;
        auto entry = std::make_unique<SfxFileEntry>();
        entry->SetOffset(LE(numbers, 8));
        entry->SetSize(LE(numbers + 8, 8));
        entry->SetName(StoredText(
            std::string_view(reinterpret_cast<const char*>(name.data()), size_t(length))));
        entries.push_back(std::move(entry));
    }
    // Entry data lies between the start of the file and the first record.
    const uint64_t dataEnd = size - back;
    for (const auto& e : entries) {
        if (e->GetOffset() > dataEnd || e->GetSize() > dataEnd - e->GetOffset())
            return SfxDirectoryDamaged;
    }
    directorySize = back - kTailSize;
    entryCount = int32_t(count);
    return SfxOk;
}

CString CSelfExtractor::GetHint() {
    if (archivePath.empty()) return hint;
    hint = "No hint available";
    CFile archive;
    if (!archive.Open(archivePath, CFile::modeRead | CFile::shareDenyNone)) return hint;
    // The hint field and the marker after it; a file without the marker has no hint.
    struct stat st;
    unsigned char field[SfxHintFieldSize + SfxMarkerSize];
    if (::fstat(archive.GetHandle(), &st) != 0 || uint64_t(st.st_size) < kTailSize ||
        !ReadFullyAt(archive.GetHandle(), uint64_t(st.st_size) - sizeof field, field, sizeof field) ||
        std::memcmp(field + SfxHintFieldSize, SfxMarker, SfxMarkerSize) != 0)
        return hint;
    const char* text = reinterpret_cast<const char*>(field);
    std::string_view raw(text, strnlen(text, SfxHintFieldSize));
    static constexpr std::string_view kWhite = " \t\r\n\v\f";
    hint = Tresora::Platform::TrimLeft(Tresora::Platform::TrimRight(StoredText(raw), kWhite),
                                       kWhite);
    return hint;
}

bool CSelfExtractor::RelativeName(const CString& storedName, CString& relative) {
    std::string_view name = storedName;
    if (name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/'))
        name.remove_prefix(3);
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    CString out;
    size_t start = 0;
    for (;;) {
        size_t end = name.find_first_of("\\/", start);
        std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (!out.empty()) out += '/';
        out += part;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    relative = out;
    return true;
}

SfxResult CSelfExtractor::Extract(int index, const CString& destination, CString& extractedPath) {
    extractedPath.clear();
    // The directory is read again before every entry: the entries are those of the file as
    // it is now.
    CFile archive;
    if (!archive.Open(archivePath, CFile::modeRead | CFile::shareDenyNone)) {
        ClearEntries();
        return SfxArchiveNotOpened;
    }
    ClearEntries();
    SfxResult r = ReadDirectoryFrom(archive);
    if (r != SfxOk) {
        ClearEntries();
        return r;
    }
    return ExtractEntry(archive, index, destination, extractedPath);
}

SfxResult CSelfExtractor::ExtractEntry(CFile& archive, int index, const CString& destination,
                                       CString& extractedPath) {
    if (index < 0 || index >= entryCount || destination.empty()) return SfxOutputFailed;
    const SfxFileEntry& entry = *entries[size_t(index)];
    CString relative;
    if (!RelativeName(entry.GetName(), relative)) return SfxOutputFailed;

    // Walk down from the destination one folder at a time; a link or a file in the way
    // refuses the entry.
    UniqueFd folder(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return SfxOutputFailed;
    CString folderPath = destination;
    while (folderPath.size() > 1 && folderPath.back() == '/') folderPath.pop_back();
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != CString::npos; start = slash + 1) {
        const CString part = relative.substr(start, slash - start);
        if (::mkdirat(folder.Get(), part.c_str(), 0777) != 0 && errno != EEXIST)
            return SfxOutputFailed;
        folder.Reset(
            ::openat(folder.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) return SfxOutputFailed;
        folderPath += (folderPath == "/" ? "" : "/") + part;
    }

    // A fresh file of its own: nothing of the same name is ever opened or replaced here.
    CString tempName;
    UniqueFd out;
    for (int attempt = 0; attempt < 16 && !out; ++attempt) {
        tempName = "sfx-" + Tresora::Platform::RandomHex(16) + ".t2p.part";
        out.Reset(::openat(folder.Get(), tempName.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!out && errno != EEXIST) return SfxOutputFailed;
    }
    if (!out) return SfxOutputFailed;

    SfxResult result = SfxOk;
    std::vector<unsigned char> buffer(64 * 1024);
    uint64_t pos = entry.GetOffset();
    uint64_t left = entry.GetSize();
    while (left > 0 && result == SfxOk) {
        size_t piece = size_t(std::min<uint64_t>(left, buffer.size()));
        if (!ReadFullyAt(archive.GetHandle(), pos, buffer.data(), piece))
            result = SfxInputNotOpened;
        else if (!WriteFully(out.Get(), buffer.data(), piece))
            result = SfxOutputFailed;
        pos += piece;
        left -= piece;
    }
    // A write's last error may come out only at the close.
    if (!out.Close() && result == SfxOk) result = SfxOutputFailed;
    if (result != SfxOk) {
        ::unlinkat(folder.Get(), tempName.c_str(), 0);
        return result;
    }
    extractedPath = folderPath + (folderPath == "/" ? "" : "/") + tempName;
    return SfxOk;
}

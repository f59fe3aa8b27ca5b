/*
 * Builds a self-extracting archive from source files. AddFile checks each source and records its
 * size; Create then fetches the stub from the shared provider, writes it to a staged file and lets
 * WriteArchive append the data, the directory and the closing fields. The staged file takes the
 * output name only after all of that succeeded. Sources are opened again while writing, so they
 * must stay in place and keep their size between the two calls.
 */
#include "core/sfx/SelfExtractor.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "core/engine/StagedOutputFile.h"
#include "core/progress/ProgressItem.h"
#include "platform/File.h"
#include "platform/PathParts.h"

namespace {

std::mutex g_providerLock;
SfxStubProvider g_provider;

// Lowest byte first, whatever the machine's byte order: 0x1234 in 4 bytes becomes 34 12 00 00.
void PutLE(std::vector<unsigned char>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Opens a source for reading while no suite program writes it. A folder, a pipe or a device
// is no file to pack: only a regular file is opened at all.
bool OpenSource(const CString& path, CFile& file, uint64_t& length) {
    struct stat st;
    // Tested before the open because opening a pipe for reading can block until a writer appears.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
    // The path may name something else by now, so type and length are taken from the opened file
    // itself.
    if (::fstat(file.GetHandle(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    length = uint64_t(st.st_size);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SfxFileEntry

bool SfxFileEntry::SetFile(const CString& p) {
    CFile file;
    uint64_t length = 0;
    if (!OpenSource(p, file, length)) return false;
    size = length;
    return true;
}

void SfxFileEntry::Reset() {
    path.clear();
    name.clear();
    size = 0;
    offset = 0;
}

// The suffix depends on the size, so SetFile has to run before this gives the final name. AddFile
// keeps that order when it checks the length: a source with data has 996 bytes left for its own
// name.
CString SfxFileEntry::StoredName() const { return size > 0 ? name + ".t2p" : name; }

// ---------------------------------------------------------------------------------------------
// CSelfExtractor

CSelfExtractor::~CSelfExtractor() = default;

void CSelfExtractor::SetStubProvider(SfxStubProvider provider) {
    std::lock_guard<std::mutex> lock(g_providerLock);
    g_provider = std::move(provider);
}

bool CSelfExtractor::AddFile(const CString& sourcePath, const CString& storedName) {
    auto entry = std::make_unique<SfxFileEntry>();
    if (!entry->SetFile(sourcePath)) return false;
    entry->SetPath(sourcePath);
    entry->SetName(storedName);
    // A record holds at most SfxMaxNameLength name bytes, suffix included; an empty name
    // could never be extracted.
    if (storedName.empty() || entry->StoredName().size() > SfxMaxNameLength) return false;
    entries.push_back(std::move(entry));
    ++entryCount;
    return true;
}

// Compares device and inode, not path text, so another spelling, a symbolic link or a hard link to
// a source is recognised too. An output that does not exist yet cannot match.
bool CSelfExtractor::IsOneOfTheSources(const CString& outputPath) const {
    struct stat out;
    if (::stat(outputPath.c_str(), &out) != 0) return false;
    for (const auto& e : entries) {
        struct stat in;
        if (::stat(e->GetPath().c_str(), &in) == 0 && in.st_dev == out.st_dev &&
            in.st_ino == out.st_ino)
            return true;
    }
    return false;
}

std::vector<unsigned char> CSelfExtractor::HintField(const CString& text) {
    // One byte of the field is kept back for the closing NUL. If a three-byte character fills
    // bytes 254 to 256, n starts at 255, meets a continuation byte, and steps back to 254,
    // dropping the whole character.
    size_t n = std::min(text.size(), SfxHintFieldSize - 1);
    // Never leave half a character at the cut: the hint is read back as UTF-8.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::vector<unsigned char> field(SfxHintFieldSize, 0);
    std::copy(text.begin(), text.begin() + std::ptrdiff_t(n), field.begin());
    return field;
}

SfxResult CSelfExtractor::Create(int stubResourceId, const CString& outputPath,
                                 const CString& hintText) {
    if (entries.empty()) return SfxNoEntries;
    hint = hintText;

    // Copied under the lock and called outside it, so a slow provider does not hold up
    // SetStubProvider.
    SfxStubProvider provider;
    {
        std::lock_guard<std::mutex> lock(g_providerLock);
        provider = g_provider;
    }
    std::span<const unsigned char> stub;
    if (provider) stub = provider(stubResourceId);
    if (stub.empty()) return SfxStubMissing;

    if (IsOneOfTheSources(outputPath)) return SfxOutputFailed;

    const CString folder = Tresora::Platform::FolderOf(outputPath);
    const CString name = Tresora::Platform::FileNameOf(outputPath);
    Tresora::Security::StagedOutputFile output;
    try {
        output.Create(folder, name, ".tmp");
        output.File().Write(stub.data(), stub.size());
        SfxResult result = WriteArchive(output.File());
        // The mode is set before Commit, so the archive is already executable when it appears
        // under its final name.
        if (result == SfxOk && ::fchmod(output.File().GetHandle(), 0755) != 0) result = SfxOutputFailed;
        if (result == SfxOk && output.Commit(outputPath, true) != 0) result = SfxOutputFailed;
        if (result != SfxOk) output.Discard(false);
        return result;
    } catch (const CFileException&) {
        output.Discard(false);
        return SfxOutputFailed;
    } catch (...) {
        // Other exceptions, such as a failed allocation, go on to the caller, but the staged file
        // is discarded first.
        output.Discard(false);
        throw;
    }
}

SfxResult CSelfExtractor::WriteArchive(CFile& output) {
    try {
        std::vector<unsigned char> buffer(64 * 1024);
        uint64_t total = 0, written = 0;
        for (const auto& e : entries) total += e->GetSize();
        if (progress) {
            progress->SetRange(0, 100);
            progress->SetPos(0);
        }
        for (auto& e : entries) {
            CFile source;
            uint64_t length = 0;
            if (!OpenSource(e->GetPath(), source, length)) return SfxInputNotOpened;
            // The directory records the size taken when the file was added; a source that
            // changed since would leave a record that does not match its data.
            if (length != e->GetSize()) return SfxInputNotOpened;
            // The stub is already in the output, so this position counts from the start of the
            // whole file, as the directory requires.
            e->SetOffset(uint64_t(output.GetPosition()));
            uint64_t left = e->GetSize();
            while (left > 0) {
                size_t piece = size_t(std::min<uint64_t>(left, buffer.size()));
                // A short read means the source shrank after the length check; going on would
                // leave fewer bytes than the directory promises.
                if (source.Read(buffer.data(), piece) != piece) return SfxInputNotOpened;
                output.Write(buffer.data(), piece);
                left -= piece;
                written += piece;
                // With 200 KiB in total, the first 64 KiB piece gives 65536 * 100 / 204800 = 32.
                if (progress) progress->SetPos(int(written * 100 / std::max<uint64_t>(total, 1)));
            }
        }

        // Built after the data loop, when every offset is known. The name length follows the name
        // so that a reader can walk the records backwards from the end of the file. "a.txt" with
        // data is stored as "a.txt.t2p", a record of 8 + 8 + 9 + 4 = 29 bytes.
        std::vector<unsigned char> tail;
        for (const auto& e : entries) {
            CString name = e->StoredName();
            PutLE(tail, e->GetOffset(), 8);
            PutLE(tail, e->GetSize(), 8);
            tail.insert(tail.end(), name.begin(), name.end());
            PutLE(tail, name.size(), 4);
        }
        PutLE(tail, uint32_t(entryCount), 4);
        std::vector<unsigned char> field = HintField(hint);
        tail.insert(tail.end(), field.begin(), field.end());
        tail.insert(tail.end(), SfxMarker, SfxMarker + SfxMarkerSize);
        output.Write(tail.data(), tail.size());
    } catch (const CFileException&) {
        return SfxOutputFailed;
    }
    return SfxOk;
}

#pragma once
// The self-extracting archive: the Extractor program followed by the encrypted files, a
// directory of them, a file count, the password hint and an end marker. All integers are
// little-endian.
//
//   stub        the Extractor program, byte for byte
//   entry data  every entry's bytes in the order added, back to back
//   directory   per entry: offset (u64, absolute), size (u64), name (L bytes), L (u32)
//   count       u32
//   hint        256 bytes: at most 255 bytes of hint, a NUL, zeros up to the end
//   marker      "!TRESORA2!"
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/CString.h"

class CFile;

namespace Tresora::UI {
class ProgressItem;
}

enum SfxResult : int32_t {
    SfxArchiveNotOpened = 1000,  // the archive cannot be opened for reading
    SfxMarkerMissing = 1001,     // the last 10 bytes are not the end marker
    SfxOk = 1002,
    SfxDirectoryDamaged = 1003,  // the directory does not fit the file (reader)
    SfxNoEntries = 1004,       // nothing to write, or a stored count of 0
    SfxOutputFailed = 1005,    // the output cannot be created or written
    SfxInputNotOpened = 1006,  // a source file (or the archive) cannot be opened or read
    SfxStubMissing = 1007,     // no stub program is available
};

// The resource identifier of the Extractor program.
inline constexpr int SfxStubResourceId = 326;
// The end marker, without terminator.
inline constexpr char SfxMarker[] = "!TRESORA2!";
inline constexpr size_t SfxMarkerSize = 10;
inline constexpr size_t SfxHintFieldSize = 256;
// The longest name a directory record may carry.
inline constexpr size_t SfxMaxNameLength = 1000;

// One file of an archive.
class SfxFileEntry {
public:
    SfxFileEntry() { Reset(); }

    // Records the size of the regular file at path (opened for reading, no suite program
    // writing it); false when it cannot be opened.
    bool SetFile(const CString& path);
    void Reset();

    CString GetPath() const { return path; }
    CString GetName() const { return name; }
    uint64_t GetSize() const { return size; }
    uint64_t GetOffset() const { return offset; }
    void SetPath(const CString& p) { path = p; }
    void SetName(const CString& n) { name = n; }
    void SetSize(uint64_t s) { size = s; }
    void SetOffset(uint64_t o) { offset = o; }

    // The name as the directory stores it: an entry with data is an encrypted file and
    // carries ".t2p"; an empty one keeps its name.
    CString StoredName() const;

private:
    CString path;     // the source file on disk (writer only)
    CString name;     // relative name, sub-folders separated by '\'
    uint64_t size;    // number of data bytes
    uint64_t offset;  // position of the data from the start of the archive
};

// Supplies the bytes of a stored stub program by resource identifier; an empty span when
// there is none. The bytes must stay valid until the next call.
using SfxStubProvider = std::function<std::span<const unsigned char>(int resourceId)>;

class CSelfExtractor {
public:
    CSelfExtractor() = default;
    virtual ~CSelfExtractor();
    CSelfExtractor(const CSelfExtractor&) = delete;
    CSelfExtractor& operator=(const CSelfExtractor&) = delete;

    // Where Create finds the stub program. The program that carries the Extractor sets it at
    // start; until then Create reports SfxStubMissing.
    static void SetStubProvider(SfxStubProvider provider);

    // Adds a source file under the name stored in the directory. False (nothing added) when
    // the source cannot be opened, or the name is empty or longer than a record may be.
    bool AddFile(const CString& sourcePath, const CString& storedName);

    // Writes the stub and the archive to outputPath (replacing an existing file, mode 0755).
    // The archive is staged unseen in the same folder and takes the name only when complete
    // and on the disk: any failure leaves no file behind and an existing one untouched.
    // An output that is one of the sources is refused (SfxOutputFailed).
    SfxResult Create(int stubResourceId, const CString& outputPath, const CString& hint);

    // Writes everything after the stub at the output's current position.
    SfxResult WriteArchive(CFile& output);

    int GetEntryCount() const { return entryCount; }

    // Where Create shows how far the archive is written (0 to 100); may be null. Not owned.
    Tresora::UI::ProgressItem* progress = nullptr;
    const SfxFileEntry& GetEntry(int index) const { return *entries.at(size_t(index)); }

    // ---- Reading: the Extractor program reads the archive appended to its own file ----

    // The running program's own file, as the target of /proc/self/exe (no length limit).
    static CString GetModulePath();

    // Replaces the entries and the count with the archive's directory, the archive's last
    // entry first. Entry names are UTF-8 (names that are not are read as Windows-1252). A
    // directory that does not fit the file gives SfxDirectoryDamaged; any result but SfxOk
    // leaves no entries and a count of 0.
    SfxResult ReadDirectory(const CString& archivePath);
    // Bytes from the first directory record to the end of the file (after ReadDirectory).
    uint64_t GetDirectorySize() const { return directorySize; }
    // After a ReadDirectory: that archive's hint read afresh, trimmed; "No hint available"
    // when the file cannot be read or carries no archive. Before any: the hint given to Create.
    CString GetHint();

    // Writes entry index of the archive of the last ReadDirectory (read again first) to a
    // fresh file in the entry's folder below destination, making the folders one by one
    // without following links; extractedPath receives that file's path. The entry's own
    // name is never written here: placing the file is the caller's. SfxOutputFailed for a
    // name that could reach outside the destination, a link or file in the way of a folder,
    // or a failed write (nothing is left behind); SfxInputNotOpened when the archive cannot
    // be read.
    SfxResult Extract(int index, const CString& destination, CString& extractedPath);
    // The entry name as a relative path with '/' between its parts, the drive prefix
    // removed; false when it is not one safe relative path (empty, absolute, an empty, "."
    // or ".." part, a NUL).
    static bool RelativeName(const CString& storedName, CString& relative);
    void ClearEntries();

    // The 256-byte hint field for hint: cut to at most 255 bytes (never inside a UTF-8
    // character), then zeros.
    static std::vector<unsigned char> HintField(const CString& hint);

private:
    bool IsOneOfTheSources(const CString& outputPath) const;

    SfxResult ReadDirectoryFrom(CFile& archive);
    SfxResult ExtractEntry(CFile& archive, int index, const CString& destination,
                           CString& extractedPath);

    int32_t entryCount = 0;
    uint64_t directorySize = 0;
    CString hint;
    CString archivePath;  // of the last ReadDirectory
    std::vector<std::unique_ptr<SfxFileEntry>> entries;
};

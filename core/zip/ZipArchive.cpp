/*
 * Wraps minizip so that its bytes go through callbacks into a StagedOutputFile instead of a file
 * minizip opens itself. CreateZip wires the callbacks to a heap-allocated ZipArchive, ZipAdd
 * copies source files in block by block, and CloseZip writes the directory, patches the end
 * records if needed and commits. The callbacks, ZipAdd and CloseZip share one sticky error field:
 * the first failure stays there, and later calls refuse to go on. Whatever is not committed is
 * discarded when the HZIP is released.
 */
#include "core/zip/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <zlib.h>

#include <cerrno>
#include <set>
#include <vector>

#include "core/engine/StagedOutputFile.h"
#include "core/zip/MinizipHandles.h"
#include "platform/File.h"
#include "platform/PathParts.h"

namespace Tresora::Zip {

using Tresora::Security::StagedOutputFile;

struct ZipArchive {
    CString path;
    StagedOutputFile output;
    MinizipWriter zip;  // declared after output, which it writes through: closed before it
    // Final entry names, added only once an entry is complete. ZipAdd looks for duplicates here,
    // and CloseZip takes the size as the number of entries in the archive.
    std::set<CString> names;
    int error = 0;  // first failure while writing; the archive is then broken
};

namespace {

// A 32-bit field holding 0xFFFFFFFF means "see the Zip64 field", so a file of exactly that size
// already needs Zip64; hence the comparison with >=.
constexpr uint64_t kZip64Threshold = 0xFFFFFFFFull;
constexpr size_t kBlock = 1 << 16;
// Bit 11 of the entry's general purpose flags: the name is UTF-8.
constexpr uLong kUtf8Flag = 1u << 11;

// minizip's file layer over the staged output: it never opens a path of its own.
voidpf OpenStream(voidpf opaque, const void*, int) { return opaque; }

// Exceptions stop here because the caller is minizip's C code. It sees a short count, while the
// errno is kept in the archive for ZipAdd or CloseZip to return; EIO stands in when the exception
// carries no errno.
uLong ReadStream(voidpf opaque, voidpf, void* buf, uLong size) {
    auto* a = static_cast<ZipArchive*>(opaque);
    try {
        return static_cast<uLong>(a->output.File().Read(buf, size));
    } catch (const CFileException& e) {
        if (!a->error) a->error = e.m_lOsError ? e.m_lOsError : EIO;
        return 0;
    }
}

// Reports the full size or 0. A 0 makes minizip's own call fail with a general code, but a->error
// already holds the precise cause, such as ENOSPC, and is not overwritten afterwards.
uLong WriteStream(voidpf opaque, voidpf, const void* buf, uLong size) {
    auto* a = static_cast<ZipArchive*>(opaque);
    try {
        a->output.File().Write(buf, size);
        return size;
    } catch (const CFileException& e) {
        if (!a->error) a->error = e.m_lOsError ? e.m_lOsError : EIO;
        return 0;
    }
}

ZPOS64_T TellStream(voidpf opaque, voidpf) {
    auto* a = static_cast<ZipArchive*>(opaque);
    try {
        return static_cast<ZPOS64_T>(a->output.File().GetPosition());
    } catch (const CFileException& e) {
        if (!a->error) a->error = e.m_lOsError ? e.m_lOsError : EIO;
        return static_cast<ZPOS64_T>(-1);
    }
}

long SeekStream(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
    auto* a = static_cast<ZipArchive*>(opaque);
    CFile::SeekPosition from = origin == ZLIB_FILEFUNC_SEEK_CUR   ? CFile::current
                               : origin == ZLIB_FILEFUNC_SEEK_END ? CFile::end
                                                                  : CFile::begin;
    try {
        a->output.File().Seek(static_cast<int64_t>(offset), from);
        return 0;
    } catch (const CFileException& e) {
        if (!a->error) a->error = e.m_lOsError ? e.m_lOsError : EIO;
        return -1;
    }
}

int CloseStream(voidpf, voidpf) { return 0; }  // the staged output closes on commit
int ErrorStream(voidpf opaque, voidpf) { return static_cast<ZipArchive*>(opaque)->error; }

bool IsAscii(const CString& s) {
    // The unsigned type matters: as a signed char a byte such as 0xC3 would be negative and never
    // reach 0x80.
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// With ".txt" as the extension, "docs/a.txt" and 2 give "docs/a_2.txt"; without an extension the
// number simply goes at the end.
CString Numbered(const CString& name, int n) {
    const CString ext = Platform::ExtensionOf(name);
    return name.substr(0, name.size() - ext.size()) + "_" + std::to_string(n) + ext;
}

// Zip fields are little-endian: 0x4b50 is stored as 50 4B. Put32 and Put64 build on this, low half
// first.
void Put16(std::vector<unsigned char>& b, uint32_t v) {
    b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<unsigned char>& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }
void Put64(std::vector<unsigned char>& b, uint64_t v) {
    Put32(b, static_cast<uint32_t>(v)), Put32(b, static_cast<uint32_t>(v >> 32));
}

// minizip ends every archive with the classic end record, whose 16-bit entry count and
// 32-bit directory offset overflow. When they do, the end is rewritten with the Zip64 end
// record and locator in front of a classic record that points to them. directory: where
// the central directory starts; file: positioned at the end, right after the classic record.
void WriteZip64End(CFile& file, uint64_t directory, uint64_t entries) {
    const int64_t end = file.GetPosition();
    const int64_t classic = end - 22;  // minizip writes no archive comment
    unsigned char sig[4];
    // Checks for the classic record's signature before anything is overwritten; if it is not 22
    // bytes from the end, the exception makes CloseZip fail without committing.
    file.Seek(classic, CFile::begin);
    file.ReadExact(sig, 4);
    if (sig[0] != 'P' || sig[1] != 'K' || sig[2] != 5 || sig[3] != 6) throw CFileException(CFileException::other, EIO, CString());
    // A Zip64 end that minizip wrote itself sits right before the classic record.
    if (classic >= 76) {
        // The Zip64 end record takes 56 bytes and its locator 20, hence the 76 above. Finding the
        // locator's signature means the end is already complete, and a second one must not be
        // added.
        file.Seek(classic - 20, CFile::begin);
        file.ReadExact(sig, 4);
        if (sig[0] == 'P' && sig[1] == 'K' && sig[2] == 6 && sig[3] == 7) {
            file.SeekToEnd();
            return;
        }
    }
    // The central directory runs right up to the classic record, so the distance between them is
    // its size.
    const uint64_t directorySize = static_cast<uint64_t>(classic) - directory;
    const uint64_t zip64End = static_cast<uint64_t>(classic);
    std::vector<unsigned char> b;
    Put32(b, 0x06064b50);
    // The record's length leaves out its signature and this length field: 56 - 4 - 8 = 44. Adding
    // a field below means changing this number too.
    Put64(b, 44);
    Put16(b, (3u << 8) | 45u), Put16(b, 45);
    Put32(b, 0), Put32(b, 0);
    Put64(b, entries), Put64(b, entries);
    Put64(b, directorySize), Put64(b, directory);
    Put32(b, 0x07064b50);
    // The locator gives the offset of the Zip64 end record, which starts where the classic record
    // stood, on disk 0 of 1.
    Put32(b, 0), Put64(b, zip64End), Put32(b, 1);
    Put32(b, 0x06054b50);
    Put16(b, 0), Put16(b, 0);
    // Values that do not fit are written as all ones, which sends the reader to the Zip64 record:
    // 70,000 entries give 0xFFFF here and 70,000 there.
    const uint32_t count = entries >= 0xFFFF ? 0xFFFF : static_cast<uint32_t>(entries);
    Put16(b, count), Put16(b, count);
    Put32(b, directorySize >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(directorySize));
    Put32(b, directory >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(directory));
    Put16(b, 0);
    // The 98 new bytes (56 + 20 + 22) start where the 22 old ones did and cover them fully, so
    // nothing needs truncating.
    file.Seek(classic, CFile::begin);
    file.Write(b.data(), b.size());
}

// The order matters: closing minizip still writes through the callbacks into a->output, so the
// output may be discarded only after that, and the archive deleted last.
void Release(ZipArchive* a, bool wipe) noexcept {
    if (!a) return;
    a->zip.reset();  // frees minizip's state; the file is discarded
    a->output.Discard(wipe);
    delete a;
}

}  // namespace

CString NormalizeEntryName(const CString& name) {
    CString out;
    size_t start = 0;
    // The <= lets the part after the last separator through, even an empty one. "..\docs//a.txt"
    // yields "..", "docs", "" and "a.txt", and so becomes "docs/a.txt".
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == CString::npos) end = name.size();
        CString part = name.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..") {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

HZIP CreateZip(const CString& path, const char* password) {
    if (password || path.empty()) return nullptr;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    CString folder = Platform::FolderOf(path);
    CString base = Platform::FileNameOf(path);
    if (base.empty()) return nullptr;

    // From here on the handle owns everything, so each early return also discards the staged
    // output.
    HZIP a(new ZipArchive);
    a->path = path;
    try {
        a->output.Create(folder, base, ".zip");
    } catch (const CFileException&) {
        return nullptr;
    }
    zlib_filefunc64_def io = {};
    io.zopen64_file = OpenStream;
    io.zread_file = ReadStream;
    io.zwrite_file = WriteStream;
    io.ztell64_file = TellStream;
    io.zseek64_file = SeekStream;
    io.zclose_file = CloseStream;
    io.zerror_file = ErrorStream;
    // The callbacks keep this raw pointer. It stays valid when the HZIP is moved, because the
    // ZipArchive itself does not move.
    io.opaque = a.get();
    a->zip.reset(zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io));
    if (!a->zip) return nullptr;
    return a;
}

int ZipAdd(const HZIP& a, const CString& name, const CString& file, Tresora::UI::ProgressItem* progress) {
    if (!a || !a->zip) return EINVAL;
    if (a->error) return a->error;
    CString entry = NormalizeEntryName(name);
    if (entry.empty()) return EINVAL;
    if (a->names.count(entry)) {
        // Tries "_1" to "_4999" and keeps the first free form; candidate is empty after the loop
        // only if all were taken. Adding "a.txt" three times stores "a.txt", "a_1.txt" and
        // "a_2.txt".
        CString candidate;
        for (int n = 1; n < 5000; ++n) {
            candidate = Numbered(entry, n);
            if (!a->names.count(candidate)) break;
            candidate.clear();
        }
        if (candidate.empty()) return EEXIST;
        entry = candidate;
    }

    CFile source;
    CFileException openError{CFileException::none, 0, CString()};
    if (!source.Open(file, CFile::modeRead | CFile::shareDenyWrite, &openError))
        return openError.m_lOsError ? openError.m_lOsError : ENOENT;
    struct stat st;
    // Asks the open handle, not the path, so that size, mode and time belong to the very file that
    // is read below.
    if (::fstat(source.GetHandle(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;

    zip_fileinfo info = {};
    struct tm local;
    time_t mtime = st.st_mtim.tv_sec;
    localtime_r(&mtime, &local);
    info.tmz_date.tm_sec = local.tm_sec;
    info.tmz_date.tm_min = local.tm_min;
    info.tmz_date.tm_hour = local.tm_hour;
    info.tmz_date.tm_mday = local.tm_mday;
    info.tmz_date.tm_mon = local.tm_mon;
    info.tmz_date.tm_year = local.tm_year + 1900;
    // Unix permissions go in the upper 16 bits of the external attributes: 0644 becomes
    // 0x01A40000.
    info.external_fa = static_cast<uLong>(st.st_mode & 0777) << 16;

    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // Has to be decided before the data is written, since minizip reserves room for the 64-bit
    // sizes in the local header.
    const int zip64 = size >= kZip64Threshold ? 1 : 0;
    const uLong flags = IsAscii(entry) ? 0 : kUtf8Flag;
    // Made by Unix (3), so the mode bits above mean something to the reader.
    const uLong madeBy = (3u << 8) | 20u;
    // Method 0 with raw 0 makes minizip store the bytes unchanged while still computing the
    // CRC-32. From this call on, a failure breaks the whole archive, as part of the entry may
    // already be written.
    int rc = zipOpenNewFileInZip4_64(a->zip.get(), entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     0 /* stored */, 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                     Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, flags, zip64);
    if (rc != ZIP_OK) {
        if (!a->error) a->error = EIO;
        return a->error;
    }
    std::vector<unsigned char> buf(kBlock);
    // Counts down from the size found by fstat, so bytes appended meanwhile are not read. With
    // full reads, 150,000 bytes go out as 65,536, 65,536 and 18,928.
    uint64_t left = size;
    try {
        while (left > 0) {
            size_t want = left < kBlock ? static_cast<size_t>(left) : kBlock;
            size_t got = source.Read(buf.data(), want);
            if (got == 0) {  // the file shrank while it was read
                if (!a->error) a->error = EIO;
                break;
            }
            if (zipWriteInFileInZip(a->zip.get(), buf.data(), static_cast<unsigned>(got)) != ZIP_OK) {
                if (!a->error) a->error = EIO;
                break;
            }
            left -= got;
            if (progress) progress->StepIt();
        }
    } catch (const CFileException& e) {
        if (!a->error) a->error = e.m_lOsError ? e.m_lOsError : EIO;
    } catch (...) {
        // Whatever the progress step threw: the entry is half written, so the archive is too.
        if (!a->error) a->error = EIO;
    }
    // Runs after a failed copy too, so that minizip does not keep an entry open; an error recorded
    // earlier is kept.
    if (zipCloseFileInZip(a->zip.get()) != ZIP_OK && !a->error) a->error = EIO;
    if (a->error) return a->error;
    a->names.insert(entry);
    return 0;
}

int CloseZip(HZIP a) {
    if (!a) return EINVAL;
    int rc = a->error;
    if (!rc) {
        uint64_t directory = 0;
        try {
            // Between entries the position is the end of the last one, exactly where zipClose will
            // start the central directory. It must be read before that call.
            directory = static_cast<uint64_t>(a->output.File().GetPosition());
        } catch (const CFileException& e) {
            rc = e.m_lOsError ? e.m_lOsError : EIO;
        }
        // release() hands the writer over, so its deleter does not close it a second time. On an
        // earlier error this is skipped and the handle closes it.
        if (zipClose(a->zip.release(), nullptr) != ZIP_OK && !rc) rc = a->error ? a->error : EIO;
        if (!rc) rc = a->error;
        if (!rc && (a->names.size() >= 0xFFFF || directory >= 0xFFFFFFFFull)) {
            try {
                WriteZip64End(a->output.File(), directory, a->names.size());
            } catch (const CFileException& e) {
                rc = e.m_lOsError ? e.m_lOsError : EIO;
            }
        }
    }
    // Commits only when no step failed; otherwise the staged output is discarded when a goes out
    // of scope.
    if (!rc) rc = a->output.Commit(a->path, true);
    // A committed output has nothing left to discard: the handle's release only frees it.
    return rc;
}

void DiscardZip(HZIP zip) noexcept { zip.reset(); }

void ZipDiscard::operator()(ZipArchive* a) const noexcept { Release(a, false); }

}  // namespace Tresora::Zip

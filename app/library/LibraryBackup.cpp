/*
 * Saves the tree and library files as one zip archive and puts them back from one. A backup reads
 * both files into memory, then lets minizip write through the Zip callbacks into a temporary file
 * that takes the archive's name only on Commit. AutoBackup and BackupBeforePrune wrap this with
 * naming, and AutoBackup also deletes old archives and notes the date. A restore checks every
 * entry in memory before it touches the account folder, then stages the files and replaces them at
 * the end. The quiet variants leave the reason as text; their wrappers also show it.
 */
#include "app/library/LibraryBackup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/library/LibraryFileIo.h"
#include "app/library/LibraryStore.h"
#include "core/library/CSADirRead.h"
#include "core/zip/MinizipHandles.h"
#include "core/settings/RegistrySettings.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/Prompt.h"

namespace {

// Bounds each file on backup and each entry on restore. At 268,435,456 bytes a size also fits the
// unsigned counts that minizip takes.
constexpr size_t kMaxEntryBytes = size_t{256} << 20;
constexpr size_t kKeptBackups = 10;
const char* const kTitle = "Tresora 2 Professional";
const char* const kCreateFailed =
    "Unable to create backup file.  Make sure you have write privileges on the destination "
    "folder then try again. ";
const char* const kRestoreFailed = "Could not restore backup file";

CString Join(const CString& folder, const CString& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// minizip's file functions over the open temporary file of an AtomicFileWriter.
struct ZipStream {
    CFile* file;
    // Errno of a failed call, or EIO when the exception carries none. minizip passes back only its
    // own codes, so the error text is made from this.
    int error = 0;
};

// The opaque pointer is the ZipStream itself, so the file name that minizip passes is ignored and
// nothing is opened here.
voidpf ZipOpen(voidpf opaque, const void*, int) { return opaque; }
// A CFileException must not travel through minizip's C code, so each callback turns it into the
// failure value minizip expects: 0 bytes for read and write, -1 for tell and seek.
uLong ZipRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<ZipStream*>(stream);
    try {
        return static_cast<uLong>(s->file->Read(buf, size));
    } catch (const CFileException& e) {
        s->error = e.m_lOsError ? e.m_lOsError : EIO;
        return 0;
    }
}
uLong ZipWrite(voidpf, voidpf stream, const void* buf, uLong size) {
    auto* s = static_cast<ZipStream*>(stream);
    try {
        s->file->Write(buf, size);
        return size;
    } catch (const CFileException& e) {
        s->error = e.m_lOsError ? e.m_lOsError : EIO;
        return 0;
    }
}
ZPOS64_T ZipTell(voidpf, voidpf stream) {
    auto* s = static_cast<ZipStream*>(stream);
    try {
        return static_cast<ZPOS64_T>(s->file->GetPosition());
    } catch (const CFileException& e) {
        s->error = e.m_lOsError ? e.m_lOsError : EIO;
        return static_cast<ZPOS64_T>(-1);
    }
}
long ZipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<ZipStream*>(stream);
    const CFile::SeekPosition from = origin == ZLIB_FILEFUNC_SEEK_CUR   ? CFile::current
                                     : origin == ZLIB_FILEFUNC_SEEK_END ? CFile::end
                                                                        : CFile::begin;
    try {
        s->file->Seek(static_cast<int64_t>(offset), from);
        return 0;
    } catch (const CFileException& e) {
        s->error = e.m_lOsError ? e.m_lOsError : EIO;
        return -1;
    }
}
int ZipClose(voidpf, voidpf) { return 0; }  // the writer closes the file
int ZipError(voidpf, voidpf stream) { return static_cast<ZipStream*>(stream)->error; }

zip_fileinfo InfoFor(const CString& path) {
    zip_fileinfo info{};
    struct stat st {};
    std::time_t t = ::stat(path.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    struct tm tmv {};
    ::localtime_r(&t, &tmv);
    info.tmz_date.tm_sec = static_cast<uInt>(tmv.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(tmv.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(tmv.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(tmv.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(tmv.tm_mon);
    // localtime_r counts years from 1900, so 124 becomes 2024; the month stays 0 to 11, as minizip
    // expects.
    info.tmz_date.tm_year = static_cast<uInt>(tmv.tm_year + 1900);
    return info;
}

}  // namespace

CString FormatSystemError(int err) {
    if (err == 0) return CString();
    char buf[256];
    // The GNU strerror_r returns the text, which may not be in buf.
    const char* text = ::strerror_r(err, buf, sizeof buf);
    return text ? CString(text) : CString();
}

LibraryBackup::LibraryBackup(CString accountFolder, CString destinationFolder, CString baseName)
    : m_accountFolder(std::move(accountFolder)),
      m_destination(std::move(destinationFolder)),
      m_baseName(std::move(baseName)) {}

// PruneBackups recognises archives by this "T2Library-" start and the ".t2back" that BackupQuietly
// appends, so the three must change together.
CString LibraryBackup::MakeBackupName() { return "T2Library-" + FormatLocalTime("%Y-%m-%d-%H-%M-%S"); }

bool LibraryBackup::Backup() {
    if (BackupQuietly()) return true;
    Tresora::Platform::ShowPrompt(m_error, kTitle, Tresora::Platform::PromptIcon::Error);
    return false;
}

bool LibraryBackup::BackupQuietly() {
    m_error.clear();
    m_archivePath = Join(m_destination, m_baseName + ".t2back");

    // Both files are read first: a missing or unreadable one makes no archive.
    const char* const names[] = {kTreeFileName, kLibraryFileName};
    CString contents[2];
    for (int i = 0; i < 2; ++i) {
        const int err = ReadWholeFile(Join(m_accountFolder, names[i]), kMaxEntryBytes, contents[i]);
        if (err != 0) {
            // Both files are tried even after the first fails, so the message can name both, one
            // per line.
            if (!m_error.empty()) m_error += "\n";
            m_error += CString(names[i]) + ": " + FormatSystemError(err);
        }
    }
    if (!m_error.empty()) return false;

    std::optional<Tresora::Platform::AtomicFileWriter> out;
    try {
        out.emplace(m_archivePath, 0600);
    } catch (const CFileException& e) {
        m_error = CString(kCreateFailed) + "\n" + FormatSystemError(e.m_lOsError);
        return false;
    }
    ZipStream stream{&out->File()};
    zlib_filefunc64_def funcs{ZipOpen, ZipRead, ZipWrite, ZipTell, ZipSeek, ZipClose, ZipError,
                              &stream};
    Tresora::Zip::MinizipWriter zf(
        zipOpen2_64(m_archivePath.c_str(), APPEND_STATUS_CREATE, nullptr, &funcs));
    bool ok = zf != nullptr;
    for (int i = 0; ok && i < 2; ++i) {
        const zip_fileinfo info = InfoFor(Join(m_accountFolder, names[i]));
        ok = zipOpenNewFileInZip64(zf.get(), names[i], &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf.get(), contents[i].data(),
                                       static_cast<unsigned>(contents[i].size())) == ZIP_OK;
        // The call stands before "&& ok" so that it runs even after a failed write; the archive's
        // own close below does the same.
        ok = zipCloseFileInZip(zf.get()) == ZIP_OK && ok;
    }
    // zipClose writes the archive's directory, so it must come before Commit. It frees the handle
    // even when it fails; release keeps zf from closing it again.
    if (zf) ok = zipClose(zf.release(), nullptr) == ZIP_OK && ok;
    ok = ok && stream.error == 0;
    if (ok) {
        try {
            out->Commit();
            return true;
        } catch (const CFileException& e) {
            stream.error = e.m_lOsError;
        }
    }
    out->Discard();
    m_error = CString(kCreateFailed) + "\n" + FormatSystemError(stream.error ? stream.error : EIO);
    return false;
}

// Deletes the oldest backups beyond keep and returns how many went. Archives from
// BackupBeforePrune, ending in "-missing.t2back", match the same pattern and count too.
size_t LibraryBackup::PruneBackups(const CString& folder, size_t keep) {
    struct Found {
        CString path;
        int64_t sec;
        int64_t nsec;
    };
    std::vector<Found> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const CString name = e.path().filename().string();
        // 17 is the length of "T2Library-" plus ".t2back" (10 + 7). Tested before the compare, it
        // keeps size() - 7 from wrapping and the two parts from overlapping.
        if (name.rfind("T2Library-", 0) != 0 || name.size() < 17 ||
            name.compare(name.size() - 7, 7, ".t2back") != 0)
            continue;
        struct statx sx {};
        // Links are not followed and fail the regular-file test, so they are neither counted nor
        // removed.
        if (::statx(AT_FDCWD, e.path().c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME,
                    &sx) != 0 ||
            !S_ISREG(sx.stx_mode))
            continue;
        const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
        found.push_back({e.path().string(), t.tv_sec, t.tv_nsec});
    }
    if (found.size() <= keep) return 0;
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.sec != b.sec ? a.sec < b.sec : a.nsec != b.nsec ? a.nsec < b.nsec : a.path < b.path;
    });
    size_t removed = 0;
    // With 12 found and 10 to keep, i is 0 and 1, the two oldest. One that cannot be deleted is
    // left and not counted.
    for (size_t i = 0; i + keep < found.size(); ++i)
        if (::unlink(found[i].path.c_str()) == 0) ++removed;
    return removed;
}

namespace {

CString BackupsFolder(const CString& accountFolder) {
    const CString folder = Join(accountFolder, "backups");
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

}  // namespace

bool LibraryBackup::AutoBackup(const CString& accountFolder) {
    const CString folder = BackupsFolder(accountFolder);
    LibraryBackup job(accountFolder, folder, MakeBackupName());
    const bool ok = job.Backup();
    // Pruning runs even if the backup failed and then still leaves the ten newest archives. The
    // date moves only on success.
    PruneBackups(folder, kKeptBackups);
    if (ok) RegistrySettings::Instance().lastbackupdate = FormatCurrentDateTime();
    return ok;
}

// Adds "-missing" to the name, shows no prompt and deletes no old archive. An empty archivePath on
// failure makes PruneBackupNote return no text.
bool LibraryBackup::BackupBeforePrune(const CString& accountFolder, CString& archivePath) {
    LibraryBackup job(accountFolder, BackupsFolder(accountFolder), MakeBackupName() + "-missing");
    const bool ok = job.BackupQuietly();
    archivePath = ok ? job.ArchivePath() : CString();
    return ok;
}

CString LibraryBackup::PruneBackupNote(const CString& archivePath) {
    if (archivePath.empty()) return CString();
    return "Your library as it was before these files were removed is saved in \"" + archivePath +
           "\".";
}

// ---- restore ---------------------------------------------------------------------------

bool RestoreLibraryBackupQuietly(const CString& archivePath, const CString& accountFolder,
                                 CString& reason) {
    reason.clear();
    unzFile uf = unzOpen64(archivePath.c_str());
    if (!uf) {
        reason = "The file is not a backup archive or cannot be read.";
        return false;
    }
    const Tresora::Zip::MinizipReader closer(uf);
    const char* const names[] = {kTreeFileName, kLibraryFileName};
    // An unset slot means the entry was absent, which differs from an empty file. An archive with
    // just one of the two restores that one alone.
    std::optional<CString> contents[2];

    int rc = unzGoToFirstFile(uf);
    if (rc == UNZ_END_OF_LIST_OF_FILE) {
        reason = "The archive is empty.";
        return false;
    }
    for (; rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        unz_file_info64 info{};
        char name[512];
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            reason = "The archive's directory is damaged.";
            return false;
        }
        // minizip leaves the name unterminated when it fills the buffer, so the length is capped
        // at 511.
        const size_t nameLen = std::min<size_t>(info.size_filename, sizeof name - 1);
        const CString entry(name, strnlen(name, nameLen));
        int which = -1;
        // The full stored length is compared too, so a name that was cut at the buffer or at an
        // embedded NUL cannot pass for a library file.
        for (int i = 0; i < 2; ++i)
            if (info.size_filename == std::strlen(names[i]) && entry == names[i]) which = i;
        if (which < 0) {
            reason = "The archive holds \"" + entry + "\", which is not a library file.";
            return false;
        }
        if (contents[which]) {
            reason = "The archive holds \"" + entry + "\" twice.";
            return false;
        }
        if ((info.flag & 1) != 0) {
            reason = "\"" + entry + "\" is encrypted.";
            return false;
        }
        // The size comes from the archive, so it is bounded before memory is set aside for it.
        if (info.uncompressed_size > kMaxEntryBytes) {
            reason = "\"" + entry + "\" is too large.";
            return false;
        }
        if (unzOpenCurrentFile(uf) != UNZ_OK) {
            reason = "\"" + entry + "\" cannot be read.";
            return false;
        }
        CString data;
        data.resize(static_cast<size_t>(info.uncompressed_size));
        size_t got = 0;
        int n = 0;
        char extra;
        // Reads at most 1 MiB at a time. An entry declared as 100 bytes that ends after 60 leaves
        // got at 60 and is rejected below.
        while (got < data.size() &&
               (n = unzReadCurrentFile(uf, data.data() + got,
                                       static_cast<unsigned>(std::min<size_t>(data.size() - got, 1 << 20)))) > 0)
            got += static_cast<size_t>(n);
        // One extra byte shows whether the entry holds more than it declared. A CRC mismatch is
        // reported only by the close, once all data has been read.
        const bool longer = got == data.size() && unzReadCurrentFile(uf, &extra, 1) > 0;
        const int closeRc = unzCloseCurrentFile(uf);
        if (n < 0 || got != data.size() || longer || closeRc != UNZ_OK) {
            reason = "\"" + entry + "\" is damaged (" +
                     (closeRc == UNZ_CRCERROR ? CString("CRC error") : CString("bad data")) + ").";
            return false;
        }
        contents[which] = std::move(data);
    }
    // Any other code means the walk broke off early, and a partly checked archive must not be
    // restored.
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        reason = "The archive's directory is damaged.";
        return false;
    }

    // Stage both, read them back, then replace.
    std::optional<Tresora::Platform::AtomicFileWriter> staged[2];
    try {
        for (int i = 0; i < 2; ++i) {
            if (!contents[i]) continue;
            staged[i].emplace(Join(accountFolder, names[i]), 0600);
            staged[i]->File().Write(contents[i]->data(), contents[i]->size());
            // Flushed first, because the check reads the temporary file by its path and not
            // through this handle.
            staged[i]->File().Flush();
            CString back;
            const int err = ReadWholeFile(staged[i]->TempPath(), kMaxEntryBytes, back);
            if (err != 0 || back != *contents[i]) {
                reason = "The restored copy of \"" + CString(names[i]) + "\" did not read back: " +
                         FormatSystemError(err ? err : EIO);
                return false;
            }
        }
        // No library file is replaced until each staged copy has read back equal.
        for (auto& s : staged)
            if (s) s->Commit();
    } catch (const CFileException& e) {
        reason = FormatSystemError(e.m_lOsError ? e.m_lOsError : EIO);
        return false;
    }
    return true;
}

bool RestoreLibraryBackup(const CString& archivePath, const CString& accountFolder,
                          CString* reasonOut) {
    CString reason;
    const bool ok = RestoreLibraryBackupQuietly(archivePath, accountFolder, reason);
    if (!ok)
        Tresora::Platform::ShowPrompt(CString(kRestoreFailed) + "\n\n" + reason, kTitle,
                                      Tresora::Platform::PromptIcon::Warning);
    // Set on success too, as empty text.
    if (reasonOut) *reasonOut = reason;
    return ok;
}

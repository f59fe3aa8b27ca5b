#include "app/library/LibraryStore.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "app/library/ArchiveReader.h"
#include "app/library/ArchiveWriter.h"
#include "app/library/LibraryFileIo.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/PathParts.h"
#include "core/library/FolderScanner.h"

namespace {

// Larger than any real library; a length field gone wrong cannot make a load read gigabytes.
constexpr size_t kMaxLibraryFileBytes = size_t{1} << 31;

// Reads one whole record; notUtf8 tells that the path came as 8-bit bytes that are not UTF-8.
bool ReadRecord(ArchiveReader& in, LibraryRecord& r, bool& notUtf8) {
    bool wide = false;
    uint8_t fav = 0, enc = 0;
    if (in.ReadStringRaw(r.path, wide) && in.ReadString(r.folderKey) && in.ReadByte(fav) &&
        in.ReadByte(enc) && in.ReadString(r.name) && in.ReadString(r.typeName)) {
        r.favourite = fav != 0;
        r.encrypted = enc != 0;
        notUtf8 = !wide && !Tresora::Platform::IsValidUtf8(r.path);
        return true;
    }
    return false;
}

bool IsInCloudFolder(const CString& path, const std::vector<CString>& folders) {
    for (const CString& f : folders) {
        CString folder = FolderScanner::TrimTrailingSeparators(f);
        if (folder.empty() || folder == "/") continue;
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/')
            return true;
    }
    return false;
}

}  // namespace

int LibraryEnv::Lstat(const CString& path, struct stat& st) const {
    return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

namespace {

// Files a found entry under its folder (what addFileToLibrary does, with the folder's list
// looked up by the caller: a load looks each folder up once).
void AddFound(CSADirRead& model, CSADirRead::FileList& folder, LibraryRecord&& record,
              const struct stat& st) {
    CSADirRead::CSAFileEntry e;
    e.path = std::move(record.path);
    e.name = std::move(record.name);
    e.isDirectory = S_ISDIR(st.st_mode);
    e.attributes =
        FolderScanner::AttributesOf(Tresora::Platform::FileNameOf(e.path), st);
    e.size = static_cast<uint64_t>(st.st_size);
    e.folderKey = record.folderKey;
    e.favourite = record.favourite;
    e.encrypted = record.encrypted;
    e.typeName = std::move(record.typeName);
    folder.push_back(e);
    model.addFile(std::move(e));
}

}  // namespace

LibraryStore::AddResult LibraryStore::AddLibraryEntry(CSADirRead& model,
                                                      const LibraryRecord& record,
                                                      const LibraryEnv& env) {
    const CString& path = record.path;
    struct stat st {};
    const bool usable = !path.empty() && path[0] == '/' && path.find('\0') == CString::npos;
    if (!usable || env.Lstat(path, st) != 0)
        return usable && IsInCloudFolder(path, env.cloudFolders) ? AddResult::InCloudFolder
                                                                  : AddResult::Missing;
    AddFound(model, model.Library()[record.folderKey], LibraryRecord(record), st);
    return AddResult::Added;
}

LibraryLoadResult LibraryStore::Load(const CString& path, CSADirRead& model) {
    return Load(path, model, LibraryEnv{});
}

namespace {

// A record as read, with what lstat said of its path.
struct ReadRecordState {
    LibraryRecord record;
    bool notUtf8 = false;
    int error = ENOENT;  // of lstat; 0 when the file is there
    struct stat st {};
};

bool UsablePath(const CString& path) {
    return !path.empty() && path[0] == '/' && path.find('\0') == CString::npos;
}

// Looks at the paths of records [begin, end): an 8-bit path that is not UTF-8 is either a
// Linux file name in other bytes or a path written on Windows, so the bytes as they stand
// when such a file exists, else their Windows-1252 reading.
void StatRecords(std::vector<ReadRecordState>& records, size_t begin, size_t end,
                 const LibraryEnv& env) {
    for (size_t i = begin; i < end; ++i) {
        ReadRecordState& r = records[i];
        if (UsablePath(r.record.path)) r.error = env.Lstat(r.record.path, r.st);
        if (r.error != 0 && r.notUtf8) {
            r.record.path = Tresora::Platform::Windows1252ToUtf8(r.record.path);
            if (UsablePath(r.record.path)) r.error = env.Lstat(r.record.path, r.st);
        }
    }
}

// Large libraries are looked at by a few threads at once: on a cold cache or a network
// folder each lstat waits for the disk.
void StatAll(std::vector<ReadRecordState>& records, const LibraryEnv& env) {
    constexpr size_t kPerThread = 4096;
    const size_t n = records.size();
    const size_t threads =
        std::min<size_t>({4, std::max(1u, std::thread::hardware_concurrency()), n / kPerThread});
    if (threads < 2) {
        StatRecords(records, 0, n, env);
        return;
    }
    std::vector<std::thread> workers;
    const size_t per = (n + threads - 1) / threads;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back([&records, &env, t, per, n] {
            StatRecords(records, std::min(n, t * per), std::min(n, (t + 1) * per), env);
        });
    StatRecords(records, 0, std::min(n, per), env);
    for (auto& w : workers) w.join();
}

}  // namespace

LibraryLoadResult LibraryStore::Load(const CString& path, CSADirRead& model,
                                     const LibraryEnv& env, const Progress& progress) {
    LibraryLoadResult result;
    model.ClearLibrary();
    model.Favourites().clear();
    model.LibraryWithFilter().clear();

    CString data;
    const int err = ReadWholeFile(path, kMaxLibraryFileBytes, data);
    if (err == ENOENT) {
        result.status = LibraryLoadResult::Status::Absent;
        m_saveAllowed = true;
        return result;
    }
    if (err != 0 && err != EFBIG) {
        result.status = LibraryLoadResult::Status::Unreadable;
        result.error = err;
        result.reportError = !m_unreadableReported;
        m_unreadableReported = true;
        m_saveAllowed = false;
        return result;
    }

    // Every whole record first.
    ArchiveReader in(data.data(), err == EFBIG ? 0 : data.size());
    int32_t count = 0;
    bool whole = err == 0 && in.ReadI32(count) && count >= 0;
    const size_t expected = whole ? static_cast<size_t>(count) : 0;
    std::vector<ReadRecordState> records;
    // A record takes at least 6 bytes: a wrong Count cannot reserve more than the file holds.
    records.reserve(std::min<size_t>(expected, data.size() / 6));
    auto readOne = [&]() {
        ReadRecordState r;
        if (!ReadRecord(in, r.record, r.notUtf8)) return false;
        records.push_back(std::move(r));
        return true;
    };
    bool cut = in.Position() < 4;
    if (whole) {
        while (records.size() < expected) {
            if (!readOne()) {
                whole = false;
                cut = true;
                break;
            }
        }
        if (!in.AtEnd()) whole = false;  // more bytes than Count records
    }
    // A wrong Count before intact records: keep every further whole record there is. After
    // a record that ran past the end, nothing further can be trusted.
    if (!whole && !cut)
        while (!in.AtEnd() && readOne()) {
        }
    CString().swap(data);
    result.records = records.size();

    StatAll(records, env);

    // Then the model, folder by folder as the records come.
    if (progress) progress(0, records.size());
    model.Files().reserve(records.size());
    CString folderKey;
    CSADirRead::FileList* folder = nullptr;
    for (size_t i = 0; i < records.size(); ++i) {
        ReadRecordState& r = records[i];
        if (r.error != 0) {
            if (UsablePath(r.record.path) && IsInCloudFolder(r.record.path, env.cloudFolders))
                ++result.droppedInCloud;
            else
                result.missing.push_back(std::move(r.record.path));
        } else {
            if (!folder || r.record.folderKey != folderKey) {
                folderKey = r.record.folderKey;
                folder = &model.Library()[folderKey];
            }
            AddFound(model, *folder, std::move(r.record), r.st);
            ++result.added;
        }
        if (progress && (i + 1) % 40 == 0 && i + 1 < records.size()) progress(i + 1, records.size());
    }
    model.UpdateFavourites();

    if (whole) {
        result.status = LibraryLoadResult::Status::Loaded;
        m_saveAllowed = true;
        return result;
    }
    result.status = LibraryLoadResult::Status::Damaged;
    result.error = SetAsideDamagedFile(path, result.damagedPath);
    m_saveAllowed = result.error == 0;
    return result;
}

namespace {

size_t RecordBytes(const CString& key, const CSADirRead::CSAFileEntry& e) {
    return ArchiveWriter::StringSize(e.path.size()) + ArchiveWriter::StringSize(key.size()) + 2 +
           ArchiveWriter::StringSize(e.name.size()) + ArchiveWriter::StringSize(e.typeName.size());
}

// Writes the pieces of a large save on a thread of its own, so a piece goes to the system while
// the next is built (walking the entries costs about as much as the writes). One piece waits at
// most; a write's failure is thrown to the saving thread by the next Hand or by Finish.
class PieceWriter {
public:
    explicit PieceWriter(CFile& file) : m_file(file), m_thread([this] { Run(); }) {}
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;
    ~PieceWriter() { Stop(); }

    // Takes the piece's bytes and gives back an emptied buffer to build the next one in.
    void Hand(std::vector<uint8_t>& piece) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_full || m_error; });
        if (m_error) std::rethrow_exception(m_error);
        std::swap(m_pending, piece);
        piece.clear();
        m_full = true;
        m_changed.notify_all();
    }

    // Waits until every piece handed over is written.
    void Finish() {
        Stop();
        if (m_error) std::rethrow_exception(m_error);
    }

private:
    void Run() {
        std::vector<uint8_t> piece;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_full || m_stop; });
                if (!m_full) return;
                std::swap(piece, m_pending);
                m_full = false;
                m_changed.notify_all();
            }
            try {
                m_file.Write(piece.data(), piece.size());
            } catch (...) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_error = std::current_exception();
                m_changed.notify_all();
                return;
            }
            piece.clear();
        }
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable()) m_thread.join();
    }

    CFile& m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint8_t> m_pending;
    bool m_full = false;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

// Writes Count and the records, handing the bytes to sink a piece at a time.
template <typename Sink>
void WriteLibrary(CSADirRead& model, size_t pieceBytes, Sink&& sink) {
    size_t records = 0;
    for (const auto& [key, entries] : model.Library()) records += entries.size();
    ArchiveWriter out;
    out.Reserve(pieceBytes + 4096);
    out.WriteI32(static_cast<int32_t>(std::min<size_t>(records, std::numeric_limits<int32_t>::max())));
    for (const auto& [key, entries] : model.Library()) {
        for (const auto& e : entries) {
            out.WriteString(e.path);
            out.WriteString(key);
            out.WriteByte(e.favourite ? 1 : 0);
            out.WriteByte(e.encrypted ? 1 : 0);
            out.WriteString(e.name);
            out.WriteString(e.typeName);
            if (out.Bytes().size() >= pieceBytes) {
                sink(out.Bytes());
                out.Bytes().clear();
            }
        }
    }
    if (!out.Bytes().empty()) sink(out.Bytes());
}

}  // namespace

std::vector<uint8_t> LibraryStore::Serialize(CSADirRead& model) {
    size_t bytes = 4;
    for (const auto& [key, entries] : model.Library())
        for (const auto& e : entries) bytes += RecordBytes(key, e);
    std::vector<uint8_t> all;
    all.reserve(bytes);
    WriteLibrary(model, size_t{1} << 20, [&all](std::vector<uint8_t>& piece) {
        all.insert(all.end(), piece.begin(), piece.end());
    });
    return all;
}

int LibraryStore::Save(const CString& path, CSADirRead& model) {
    if (!m_saveAllowed) return ECANCELED;
    try {
        Tresora::Platform::AtomicFileWriter out(path, 0600);
        out.File().SetWriteBehind(true);
        PieceWriter writer(out.File());
        WriteLibrary(model, CFile::kWriteBehindBytes,
                     [&writer](std::vector<uint8_t>& piece) { writer.Hand(piece); });
        writer.Finish();
        out.Commit();
    } catch (const CFileException& e) {
        return e.m_lOsError != 0 ? e.m_lOsError : EIO;
    }
    return 0;
}

CString LibraryStore::DamagedMessage(const LibraryLoadResult& result) {
    CString text = "The library file was damaged. " + std::to_string(result.records) +
                   " entries could be read";
    if (!result.damagedPath.empty())
        text += "; the damaged file was kept as \"" + result.damagedPath + "\".";
    else
        text += ". The damaged file could not be set aside (" +
                CString(std::strerror(result.error)) +
                "), so the library will not be saved until it loads again.";
    return text;
}

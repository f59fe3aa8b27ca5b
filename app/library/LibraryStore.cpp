#include "app/library/LibraryStore.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>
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

bool IsInCloudFolder(std::string_view path, const std::vector<CString>& folders) {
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

int LibraryEnv::Lstat(const char* path, struct stat& st) const {
    return ::lstat(path, &st) == 0 ? 0 : errno;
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
    if (!usable || env.Lstat(path.c_str(), st) != 0)
        return usable && IsInCloudFolder(path, env.cloudFolders) ? AddResult::InCloudFolder
                                                                  : AddResult::Missing;
    AddFound(model, model.Library()[record.folderKey], LibraryRecord(record), st);
    return AddResult::Added;
}

LibraryLoadResult LibraryStore::Load(const CString& path, CSADirRead& model) {
    return Load(path, model, LibraryEnv{});
}

namespace {

bool UsablePath(std::string_view path) {
    return !path.empty() && path[0] == '/' && path.find('\0') == std::string_view::npos;
}

}  // namespace

LibraryLoadResult LibraryStore::Load(const CString& path, CSADirRead& model,
                                     const LibraryEnv& env, const Progress& progress) {
    LibraryLoadResult result = BeginLoad(path, model, progress);
    CheckFiles(env);
    EndLoad(model, env, result);
    return result;
}

LibraryLoadResult LibraryStore::BeginLoad(const CString& path, CSADirRead& model,
                                          const Progress& progress) {
    LibraryLoadResult result;
    auto clear = [&] {
        m_pending.clear();
        m_flags.clear();
        m_runs.clear();
        m_readAgain.clear();
        model.ClearLibrary();
        model.Favourites().clear();
        model.LibraryWithFilter().clear();
    };
    clear();

    // The file is parsed as it is read, a piece at a time.
    FilePieces file;
    const int err = file.Open(path, kMaxLibraryFileBytes);
    if (err == ENOENT) {
        result.status = LibraryLoadResult::Status::Absent;
        m_saveAllowed = true;
        return result;
    }
    auto unreadable = [&](int error) {
        result.status = LibraryLoadResult::Status::Unreadable;
        result.error = error;
        result.reportError = !m_unreadableReported;
        m_unreadableReported = true;
        m_saveAllowed = false;
        return result;
    };
    if (err != 0 && err != EFBIG) return unreadable(err);

    // Parses one unit from the bytes in hand, again with more of them when it runs past their
    // end; false when the file ends first.
    auto parse = [&file](auto&& unit) {
        for (;;) {
            ArchiveReader in(file.Data(), file.Size());
            if (unit(in)) {
                file.Take(in.Position());
                return true;
            }
            if (!file.More()) return false;
        }
    };

    // Every whole record goes into the model as it is read, folder by folder as the records
    // come; the check of the files follows.
    int32_t count = 0;
    const bool counted = err == 0 && parse([&](ArchiveReader& in) { return in.ReadI32(count); });
    bool whole = counted && count >= 0;
    const size_t expected = whole ? static_cast<size_t>(count) : 0;
    // A record takes at least 6 bytes: a wrong Count cannot reserve more than the file holds.
    const size_t reserve = std::min<size_t>(expected, file.OpenedSize() / 6);
    model.Files().reserve(reserve);
    m_pending.reserve(reserve);
    m_flags.reserve(reserve);
    if (progress) progress(0, expected);
    // One folder key of each text for all the entries: records come folder by folder.
    SharedText folderKey;
    CSADirRead::FileList* folder = nullptr;
    LibraryRecord r;  // reused: its strings keep their room from record to record
    auto readOne = [&]() {
        bool notUtf8 = false;
        if (!parse([&](ArchiveReader& in) { return ReadRecord(in, r, notUtf8); }))
            return false;
        if (!folder || folderKey != r.folderKey) {
            folderKey = r.folderKey;
            folder = &model.Library()[r.folderKey];
            m_runs.push_back({m_pending.size(), uint32_t(folder->size())});
        }
        CSADirRead::CSAFileEntry e;
        // A name that ends the path, as a file's name does, is held in the path's characters.
        if (!r.name.empty() && r.path.ends_with(r.name)) {
            e.path = SharedText::WithTail(r.path, r.path.size() - r.name.size());
            e.name = e.path.Tail();
        } else {
            e.path = r.path;
            e.name = r.name;
        }
        e.folderKey = folderKey;
        e.typeName = model.SharedTypeName(r.typeName);
        e.favourite = r.favourite;
        e.encrypted = r.encrypted;
        m_pending.push_back({e.path, 0});
        m_flags.push_back(notUtf8 ? kNotUtf8 : 0);
        folder->push_back(e);
        model.addFile(std::move(e));
        const size_t n = m_pending.size();
        if (progress && n % 40 == 0 && n < expected) progress(n, expected);
        return true;
    };
    bool cut = !counted;
    if (whole) {
        while (m_pending.size() < expected) {
            if (!readOne()) {
                whole = false;
                cut = true;
                break;
            }
        }
        if (!file.AtEnd()) whole = false;  // more bytes than Count records
    }
    // A wrong Count before intact records: keep every further whole record there is. After
    // a record that ran past the end, nothing further can be trusted.
    if (!whole && !cut)
        while (!file.AtEnd() && readOne()) {
        }
    if (file.Error() != 0 && file.Error() != EFBIG) {
        clear();
        return unreadable(file.Error());
    }
    // Past the bound (a file that grew while it was read): nothing of it is taken.
    if (file.Error() == EFBIG) {
        clear();
        whole = false;
    }
    result.records = m_pending.size();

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

void LibraryStore::CheckFiles(const LibraryEnv& env) {
    const size_t n = m_pending.size();
    using ReadAgain = std::vector<std::pair<size_t, SharedText>>;
    // An 8-bit path that is not UTF-8 is either a Linux file name in other bytes or a path
    // written on Windows: the bytes as they stand when such a file exists, else their
    // Windows-1252 reading.
    auto look = [&](size_t begin, size_t end, ReadAgain& readAgain) {
        struct stat st {};
        for (size_t i = begin; i < end; ++i) {
            FileState& f = m_pending[i];
            const SharedText* path = &f.path;
            bool found = UsablePath(*path) && env.Lstat(path->c_str(), st) == 0;
            if (!found && (m_flags[i] & kNotUtf8)) {
                readAgain.emplace_back(i, SharedText(Tresora::Platform::Windows1252ToUtf8(*path)));
                path = &readAgain.back().second;
                found = UsablePath(*path) && env.Lstat(path->c_str(), st) == 0;
            }
            if (!found) continue;
            f.size = static_cast<uint64_t>(st.st_size);
            // The attribute bits lie below the flags.
            m_flags[i] = kFound | uint8_t(FolderScanner::AttributesOf(
                                      Tresora::Platform::FileNameOf(*path), st));
        }
    };
    // Each lstat waits for the disk on a cold cache or a network folder, and the system's
    // look-ups run side by side: as many threads as the machine has, each with a fair share.
    constexpr size_t kPerThread = 4096;
    const size_t threads =
        std::min<size_t>({16, std::max(1u, std::thread::hardware_concurrency()), n / kPerThread});
    std::vector<ReadAgain> readAgain(std::max<size_t>(threads, 1));
    if (threads < 2) {
        look(0, n, readAgain[0]);
    } else {
        std::vector<std::thread> workers;
        const size_t per = (n + threads - 1) / threads;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back([&, t] {
                look(std::min(n, t * per), std::min(n, (t + 1) * per), readAgain[t]);
            });
        look(0, std::min(n, per), readAgain[0]);
        for (auto& w : workers) w.join();
    }
    for (auto& part : readAgain)
        for (auto& p : part) m_readAgain.push_back(std::move(p));
}

void LibraryStore::EndLoad(CSADirRead& model, const LibraryEnv& env, LibraryLoadResult& result) {
    using Entry = CSADirRead::CSAFileEntry;
    using FileList = CSADirRead::FileList;
    // A record's entries share its path: that is how they are known.
    std::map<size_t, SharedText> renamed(m_readAgain.begin(), m_readAgain.end());
    auto apply = [&](Entry& e, size_t i) {
        if (!(m_flags[i] & kFound)) return;
        if (auto it = renamed.find(i); it != renamed.end()) e.path = it->second;
        e.size = m_pending[i].size;
        e.attributes = m_flags[i] & ~(kFound | kNotUtf8);
        e.isDirectory = (e.attributes & CSADirRead::AttrDirectory) != 0;
    };
    // As BeginLoad left them: the records' entries in Files() in file order and each at its
    // place in its folder. Appended entries do not disturb that; anything else sends the rest
    // of the walk the long way.
    FileList& files = model.Files();
    bool inPlace = true;
    const SharedText* key = nullptr;
    FileList* folder = nullptr;
    size_t run = 0;
    for (size_t i = 0; i < m_pending.size() && inPlace; ++i) {
        const FileState& f = m_pending[i];
        inPlace = i < files.size() && files[i].path.SharesWith(f.path);
        if (!inPlace) break;
        if (!key || !files[i].folderKey.SharesWith(*key)) {
            key = &files[i].folderKey;
            auto it = model.Library().find(*key);
            folder = it == model.Library().end() ? nullptr : &it->second;
        }
        while (run + 1 < m_runs.size() && m_runs[run + 1].first <= i) ++run;
        const size_t position = m_runs[run].position + (i - m_runs[run].first);
        inPlace = folder && position < folder->size() &&
                  (*folder)[position].path.SharesWith(f.path);
        if (!inPlace) break;
        apply((*folder)[position], i);
        apply(files[i], i);  // last: it may take a new path
    }
    if (!inPlace) {
        std::unordered_map<const char*, size_t> byText;
        for (size_t i = 0; i < m_pending.size(); ++i)
            if (!m_pending[i].path.empty()) byText.emplace(m_pending[i].path.c_str(), i);
        auto applyAll = [&](FileList& list) {
            for (Entry& e : list)
                if (auto it = byText.find(e.path.c_str()); it != byText.end()) apply(e, it->second);
        };
        for (auto& [k, entries] : model.Library()) applyAll(entries);
        applyAll(files);
    }

    // The missing, in file order; then every entry of theirs leaves every list.
    std::unordered_set<const char*> gone;
    for (size_t i = 0; i < m_pending.size(); ++i) {
        const FileState& f = m_pending[i];
        if (m_flags[i] & kFound) continue;
        auto it = renamed.find(i);
        const SharedText& path = it != renamed.end() ? it->second : f.path;
        if (UsablePath(path) && IsInCloudFolder(path, env.cloudFolders))
            ++result.droppedInCloud;
        else
            result.missing.push_back(path);
        gone.insert(f.path.c_str());
    }
    if (!gone.empty()) {
        auto isGone = [&](const Entry& e) { return gone.count(e.path.c_str()) != 0; };
        for (auto it = model.Library().begin(); it != model.Library().end();) {
            // A folder that loses every entry is left out, as if its records had never been read.
            const size_t removed = std::erase_if(it->second, isGone);
            it = removed && it->second.empty() ? model.Library().erase(it) : std::next(it);
        }
        std::erase_if(files, isGone);
        std::erase_if(model.LibraryWithFilter(), isGone);
    }
    model.updateSize(model.getProjectSize());
    result.added = result.records - result.missing.size() - result.droppedInCloud;
    std::vector<FileState>().swap(m_pending);
    std::vector<uint8_t>().swap(m_flags);
    m_runs.clear();
    m_readAgain.clear();
    model.UpdateFavourites();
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

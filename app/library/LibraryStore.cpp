#include "app/library/LibraryStore.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "app/library/ArchiveReader.h"
#include "app/library/ArchiveWriter.h"
#include "app/library/LibraryFileIo.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"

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
        CString folder = CSADirRead::TrimTrailingSeparators(f);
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

LibraryStore::AddResult LibraryStore::AddLibraryEntry(CSADirRead& model,
                                                      const LibraryRecord& record,
                                                      const LibraryEnv& env) {
    const CString& path = record.path;
    struct stat st {};
    const bool usable = !path.empty() && path[0] == '/' && path.find('\0') == CString::npos;
    if (!usable || env.Lstat(path, st) != 0)
        return usable && IsInCloudFolder(path, env.cloudFolders) ? AddResult::InCloudFolder
                                                                  : AddResult::Missing;
    CSADirRead::CSAFileEntry e;
    e.path = path;
    e.name = record.name;
    e.isDirectory = S_ISDIR(st.st_mode);
    e.attributes = CSADirRead::AttributesOf(path.substr(path.rfind('/') + 1), st);
    e.size = static_cast<uint64_t>(st.st_size);
    e.folderKey = record.folderKey;
    e.favourite = record.favourite;
    e.encrypted = record.encrypted;
    e.typeName = record.typeName;
    model.addFileToLibrary(std::move(e), record.folderKey);
    return AddResult::Added;
}

LibraryLoadResult LibraryStore::Load(const CString& path, CSADirRead& model) {
    return Load(path, model, LibraryEnv{});
}

LibraryLoadResult LibraryStore::Load(const CString& path, CSADirRead& model,
                                     const LibraryEnv& env, const Progress& progress) {
    LibraryLoadResult result;
    model.ClearDirs();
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

    ArchiveReader in(data.data(), err == EFBIG ? 0 : data.size());
    int32_t count = 0;
    bool whole = err == 0 && in.ReadI32(count) && count >= 0;
    const size_t expected = whole ? static_cast<size_t>(count) : 0;
    if (progress) progress(0, expected);

    LibraryRecord record;
    auto readOne = [&]() {
        bool notUtf8 = false;
        if (!ReadRecord(in, record, notUtf8)) return false;
        if (notUtf8) {
            // Either a Linux file name in other bytes or a path written on Windows: the bytes
            // as they stand when such a file exists, else Windows-1252.
            struct stat st {};
            if (env.Lstat(record.path, st) != 0)
                record.path = Tresora::Platform::Windows1252ToUtf8(record.path);
        }
        ++result.records;
        switch (AddLibraryEntry(model, record, env)) {
            case AddResult::Added: ++result.added; break;
            case AddResult::InCloudFolder: ++result.droppedInCloud; break;
            case AddResult::Missing: result.missing.push_back(record.path); break;
        }
        if (progress && result.records % 40 == 0 && result.records < expected)
            progress(result.records, expected);
        return true;
    };
    bool cut = in.Position() < 4;
    if (whole) {
        while (result.records < expected) {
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

std::vector<uint8_t> LibraryStore::Serialize(CSADirRead& model) {
    ArchiveWriter out;
    out.WriteI32(0);
    size_t records = 0;
    for (const auto& [key, entries] : model.Library()) {
        for (const auto& e : entries) {
            out.WriteString(e.path);
            out.WriteString(key);
            out.WriteByte(e.favourite ? 1 : 0);
            out.WriteByte(e.encrypted ? 1 : 0);
            out.WriteString(e.name);
            out.WriteString(e.typeName);
            ++records;
        }
    }
    out.PatchI32(0, static_cast<int32_t>(std::min<size_t>(records, std::numeric_limits<int32_t>::max())));
    return std::move(out.Bytes());
}

int LibraryStore::Save(const CString& path, CSADirRead& model) {
    if (!m_saveAllowed) return ECANCELED;
    const std::vector<uint8_t> bytes = Serialize(model);
    try {
        Tresora::Platform::WriteFileAtomically(path, bytes.data(), bytes.size(), 0600);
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

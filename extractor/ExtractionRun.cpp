/*
 * Carries out one extraction: Run rereads the archive's directory, then takes the entries one at a
 * time through extraction and decryption, or a plain rename for empty ones. Each result goes into
 * the counters and, on failure, into a row, and the listener is told as the run moves along. Files
 * that were extracted but not decrypted are collected and removed after the loop. Summary and
 * Picture are worked out from the counters and stay empty until m_ran is set, so they give nothing
 * during a run.
 */
#include "extractor/ExtractionRun.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileDecryptor.h"
#include "core/sfx/SelfExtractor.h"
#include "core/util/TresoraResult.h"
#include "extractor/ExtractorPages.h"
#include "platform/File.h"
#include "platform/PathParts.h"

using Tresora::Utils::CTresoraResult;

namespace {

CString Format(const char* format, int a, int b = 0, int c = 0, int d = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// The file a decryption writes: the trailer's own name beside the extracted file, which need
// not be the name the archive lists; the listed path when the password does not open the
// trailer.
CString TargetPath(const CString& password, const CString& extracted, const CString& listed) {
    CString name;
    if (!Tresora::Security::GetOriginalFileName(password, extracted, name)) return listed;
    // Keeps only the last part, whichever separator was used: "C:\docs\a.txt" gives "a.txt", so
    // the path shown stays in the extracted file's folder.
    const size_t cut = name.find_last_of("/\\");
    if (cut != CString::npos) name.erase(0, cut + 1);
    if (name.empty() || name == "." || name == "..") return listed;
    return (std::filesystem::path(Tresora::Platform::FolderOf(extracted)) / name).string();
}

}  // namespace

// The reader is kept by reference and must outlive this object.
ExtractionRun::ExtractionRun(CSelfExtractor& reader, CString archivePath)
    : m_reader(reader), m_archivePath(std::move(archivePath)) {}

CString ExtractionRun::ProgressLabel(const CString& path) {
    // Count characters, not bytes: a cut never falls inside one.
    size_t characters = 0;
    // UTF-8 continuation bytes look like 10xxxxxx and are not counted, so "é" (C3 A9) counts once.
    for (unsigned char c : path) characters += (c & 0xC0) != 0x80;
    if (characters <= 40) return path;
    size_t start = path.size();
    // Walks back until 40 lead bytes have been passed and so stops at the start of a character.
    // More than 40 are known to exist, so start cannot run below 0.
    for (size_t kept = 0; kept < 40;) {
        --start;
        if ((static_cast<unsigned char>(path[start]) & 0xC0) != 0x80) ++kept;
    }
    return "../" + path.substr(start);
}

CString ExtractionRun::Summary() const {
    if (!m_ran) return CString();
    if (m_damaged) return kDamagedArchiveSummary;
    // The conditions for this text are the same ones that give Picture its Tick; change them
    // together.
    if (m_extracted >= 1 && m_decrypted >= 1 && m_extractFailed == 0 && m_failed == 0)
        return Format("%d files extracted successfully", m_extracted);
    if (m_decrypted == 0)
        return Format("%d files failed to Decrypt. Click View Errors for more information.",
                      m_failed);
    // m_failed includes the entries that could not be extracted. Of 5 entries with one failing to
    // extract and one to decrypt, this shows 4 and 1, then 3 and 2.
    return Format("%d files extracted successfully, %d failed. \n%dfiles decrypted successfully, %d failed.",
                  m_extracted, m_extractFailed, m_decrypted, m_failed);
}

ExtractorPicture ExtractionRun::Picture() const {
    if (!m_ran) return ExtractorPicture::None;
    return m_damaged || m_extractFailed > 0 || m_failed > 0 || m_decrypted == 0
               ? ExtractorPicture::Warning
                                                                    : ExtractorPicture::Tick;
}

void ExtractionRun::Notify(const Listener& listener) {
    if (listener) listener(*this);
}

// An empty entry is a plain file: it takes its name by the same rule as a decrypted file.
int ExtractionRun::PlaceEmptyFile(const CString& extracted, const CString& finalPath,
                                  bool overwrite) {
    // RENAME_NOREPLACE makes the existence check and the rename one step, so a file that appears
    // in between is not replaced.
    int r = overwrite ? ::rename(extracted.c_str(), finalPath.c_str())
                      : ::renameat2(AT_FDCWD, extracted.c_str(), AT_FDCWD, finalPath.c_str(),
                                    RENAME_NOREPLACE);
    // Run counts -6 as success, just like 0.
    if (r == 0) return -6;
    switch (errno) {
        // EEXIST comes from the rename that must not replace; EISDIR arises when an overwriting
        // rename meets a folder.
        case EEXIST:
        case ENOTEMPTY:
        case EISDIR:
            return -8;
        case EACCES:
        case EPERM:
        case EROFS:
            return -17;
        default:
            return -11;
    }
}

ExtractionRun::Outcome ExtractionRun::Run(const CString& destination, const CString& password,
                                          bool overwrite, const Listener& listener) {
    m_ran = false;
    // Reset here, so a Cancel made before Run starts has no effect.
    m_cancel = false;
    m_rows.clear();
    m_label.clear();
    m_extracted = m_extractFailed = m_decrypted = m_failed = 0;
    m_position = 0;
    m_damaged = false;
    // Read before the password check, so Count() is up to date even when the run ends with
    // NoPassword.
    const SfxResult directory = m_reader.ReadDirectory(m_archivePath);
    m_count = m_reader.GetEntryCount();
    if (password.empty()) return Outcome::NoPassword;
    if (directory != SfxOk) {
        // A list of files that does not fit the file: nothing is extracted, and the run says
        // so rather than counting no failures.
        std::error_code ec;
        // Shows the archive's real path with links resolved, or the path as given if that fails.
        const std::filesystem::path real = std::filesystem::canonical(m_archivePath, ec);
        m_rows.push_back({ec ? m_archivePath : real.string(), kDamagedArchiveText});
        m_damaged = true;
        m_ran = true;
        Notify(listener);
        return Outcome::Done;
    }
    m_running = true;

    // The destination's folders are made again: one removed since it was chosen comes back.
    const CString folder = ExtractorPages::AbsoluteFolder(destination);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    // The decryptor gets an unopened file at construction and each real path through ProcessFile;
    // one decryptor serves the whole run.
    CFile unopened;
    Tresora::Security::FileDecryptor decryptor(&unopened, 0, password);
    decryptor.failIfExists = true;
    std::vector<CString> leftovers;  // extracted files that were not decrypted

    // Cancellation is looked at only between entries, so the one in hand is finished and counted.
    for (int index = 0; index < m_count && !m_cancel; ++index) {
        CString name, relative, extracted;
        if (index < m_reader.GetEntryCount()) name = m_reader.GetEntry(index).GetName();
        const SfxResult r = m_reader.Extract(index, folder, extracted);
        if (!CSelfExtractor::RelativeName(name, relative)) relative = name;
        // Used for the label and the rows; the file on disk is the one named by extracted. For "/"
        // no second slash is added.
        const CString path = folder + (folder == "/" ? "" : "/") + relative;
        if (r == SfxOk) {
            ++m_extracted;
            m_label = ProgressLabel(path);
            Notify(listener);
            int d;
            if (m_reader.GetEntry(index).GetSize() == 0) {
                d = PlaceEmptyFile(extracted,
                                   std::filesystem::path(Tresora::Platform::FolderOf(extracted)) /
                                       Tresora::Platform::FileNameOf(relative),
                                   overwrite);
            } else {
                // ProcessFile works on a copy, so extracted still names the file for the cleanup
                // and for TargetPath.
                CString hint, inOut = extracted;
                try {
                    d = decryptor.ProcessFile(inOut, hint, overwrite, "");
                } catch (const CFileException& e) {
                    // The same codes PlaceEmptyFile returns for denied access and for other
                    // failures, plus one for a full disk.
                    d = e.m_cause == CFileException::accessDenied ? -17
                        : e.m_cause == CFileException::diskFull   ? -19
                                                                  : -11;
                }
            }
            if (d == 0 || d == -6) {
                ++m_decrypted;
            } else {
                // Removal waits until after the loop because TargetPath, just below, still reads
                // this file.
                leftovers.push_back(extracted);
                const CString target = m_reader.GetEntry(index).GetSize() == 0
                                           ? path
                                           : TargetPath(password, extracted, path);
                m_rows.push_back({target, CTresoraResult::getStringResult(d)});
                ++m_failed;
            }
        } else {
            m_rows.push_back({path, kExtractFailedText});
            // Raises both counters: m_failed covers every entry that did not end up decrypted.
            ++m_extractFailed;
            ++m_failed;
        }
        ++m_position;
        Notify(listener);
    }

    m_label.clear();
    for (const CString& path : leftovers) {
        // A file already gone is fine. A failed removal adds a row but changes no counter; the
        // entry was already counted in m_failed.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            m_rows.push_back({path, CTresoraResult::getStringResult(-23)});
    }
    // The flags change before the last Notify, so the listener already sees the run as over and
    // can read Summary and Picture.
    m_running = false;
    m_ran = true;
    Notify(listener);
    // A Cancel during the last entry also gives Cancelled, although no entry was left to skip.
    return m_cancel ? Outcome::Cancelled : Outcome::Done;
}

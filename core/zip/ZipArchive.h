#pragma once
// Zip archives for the zip and e-mail operations. Entries are stored, not compressed (they
// hold ciphertext), with their CRC-32 and the file's modification time; names that are not
// plain ASCII carry the UTF-8 flag; entries of 4 GiB and up and archives past 65,535 entries
// use Zip64. The archive is written to a staged file beside its final name and takes that
// name, replacing an older archive, only when CloseZip finds it complete.
#include <cstdint>
#include <memory>

#include "platform/CString.h"
#include "core/progress/ProgressItem.h"

namespace Tresora::Zip {

struct ZipArchive;
struct ZipDiscard {
    void operator()(ZipArchive* zip) const noexcept;
};
// An archive being written, owned: one dropped before CloseZip (an early return, an
// exception) is discarded like DiscardZip, and no archive of its name is written.
using HZIP = std::unique_ptr<ZipArchive, ZipDiscard>;

// Starts an archive to be named path. password must be null (archives are not encrypted).
// Null when the staged output cannot be created in path's folder or path is a folder.
HZIP CreateZip(const CString& path, const char* password);

// Adds the regular file at file under name ('\' or '/' separate folders; "", "." and ".."
// parts are dropped; a name already in the archive gets a numbered form "<stem>_<n><ext>").
// progress, when given, is stepped per block written. Returns 0, or an errno value: a
// file that cannot be opened leaves the archive as it was; a failure while writing breaks
// the archive, which CloseZip then discards.
int ZipAdd(const HZIP& zip, const CString& name, const CString& file,
           Tresora::UI::ProgressItem* progress = nullptr);

// Writes the directory and gives the archive its name. Returns 0, or an errno value after
// which no archive was written and an older one is kept. Frees the handle in every case.
int CloseZip(HZIP zip);

// Drops an unfinished archive without writing it; frees the handle.
void DiscardZip(HZIP zip) noexcept;

// The entry name that ZipAdd stores for name, before duplicates are numbered; empty when
// nothing remains.
CString NormalizeEntryName(const CString& name);

}  // namespace Tresora::Zip

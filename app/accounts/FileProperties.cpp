/*
 * Gathers the facts about one file in steps, from file status to trailer tag to header, and
 * returns early with what is known so far. Values not reached keep the "-" they start with.
 */
#include "app/accounts/FileProperties.h"

#include "core/engine/CFileHeader.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileCipher.h"
#include "core/util/FormatFileSize.h"
#include "platform/File.h"
#include "platform/PathParts.h"

namespace Tresora::Accounts {

namespace S = Tresora::Security;

FileProperties ComputeProperties(const CString& path) {
    FileProperties p;
    S::FileStatus status;
    if (!S::GetFileStatus(path, status)) return p;
    p.found = true;
    p.name = Platform::FileNameOf(path);
    p.folder = Platform::FolderOf(path);
    p.bytes = status.size;
    p.size = FormatFileSize(uint64_t(status.size));
    p.readOnly = status.attribute & S::AttributeReadOnly;
    p.hidden = status.attribute & S::AttributeHidden;
    p.system = status.attribute & S::AttributeSystem;
    // The tag is looked for last, so folders and system files are called plain without it.
    if (p.system || (status.attribute & S::AttributeDirectory) || !S::HasTrailerTag(path)) {
        p.state = "Plain";
        return p;
    }
    p.encrypted = true;
    // Set before the file is opened, so that a failed open or read still reports it as encrypted.
    p.state = "Encrypted";
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return p;
    S::CFileHeader header;
    bool read = false;
    try {
        read = header.Read(file);
    } catch (const CFileException&) {
        // A read that throws is treated like one that returns false.
        read = false;
    }
    if (!read) return p;
    p.hint = header.GetHint();
    p.algorithm = header.GetCipherId() != 0 ? "AES" : "Blowfish";
    p.hashAlgorithm = header.GetHashId() != 0 ? "SHA256" : "MD5";
    p.version = std::to_string(header.GetVersion());
    return p;
}

}  // namespace Tresora::Accounts

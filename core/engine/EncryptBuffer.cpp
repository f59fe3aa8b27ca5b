/*
 * Runs the file engine's encryption and decryption steps on strings, by giving the engine a source
 * and an output that are memory files. Both entry points work alike: they fill the source, let a
 * small engine subclass process it, then read the output back and swap it into the caller's string
 * only when the code is 0. The subclasses redirect the output through OutputFile() and do the
 * checks that must come before ProcessContents. The memory files are declared before the engine,
 * so they outlive its references to them. File and memory exceptions end here as result codes.
 */
#include "core/engine/EncryptBuffer.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

#include "core/engine/CFileHeader.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"
#include "core/engine/OriginalName.h"
#include "platform/UniqueFd.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

namespace {

// An unlinked memory file: no path leads to it, and its bytes are zeroed when it goes, even
// after the engine has closed its own handle.
class MemoryFile {
public:
    explicit MemoryFile(const CString& name) {
        Platform::UniqueFd fd(::memfd_create("tresora", MFD_CLOEXEC));
        if (!fd) throw CFileException(CFileException::CauseFromErrno(errno), errno, name);
        // The duplicate refers to the same memory file, so its contents can still be read and
        // zeroed through it once m_file is closed. If dup fails, fd still owns the first
        // descriptor and closes it during the throw.
        m_wipeFd.Reset(::dup(fd.Get()));
        if (!m_wipeFd) {
            const int err = errno;
            throw CFileException(CFileException::CauseFromErrno(err), err, name);
        }
        m_file.Attach(fd.Release(), name);
    }
    // The body runs before the members are destroyed, so m_wipeFd is still open here. Zeros go out
    // in blocks of at most 1 MiB: a file of 2.5 MiB takes blocks of 1, 1 and 0.5 MiB when no write
    // is short. A failed write ends the loop, and the file is truncated either way.
    ~MemoryFile() {
        struct stat st;
        if (::fstat(m_wipeFd.Get(), &st) == 0 && st.st_size > 0) {
            std::vector<char> zeros(size_t(std::min<off_t>(st.st_size, 1 << 20)), 0);
            for (off_t done = 0; done < st.st_size;) {
                ssize_t w = ::pwrite(m_wipeFd.Get(), zeros.data(),
                                     size_t(std::min<off_t>(st.st_size - done, zeros.size())), done);
                if (w <= 0) break;
                done += w;
            }
        }
        ::ftruncate(m_wipeFd.Get(), 0);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    CFile& File() { return m_file; }
    // Rewinds after writing, because the engine is to read the source from its first byte.
    void Fill(const CString& data) {
        if (!data.empty()) m_file.Write(data.data(), data.size());
        m_file.SeekToBegin();
    }
    // Reads from offset 0 with pread, so neither the engine's file position nor a closed m_file
    // matters. A failed or short read is thrown as bad_alloc, which both callers turn into their
    // own error code.
    Platform::WipedText Contents() {
        struct stat st;
        if (::fstat(m_wipeFd.Get(), &st) != 0) throw std::bad_alloc();
        Platform::WipedText s(CString(size_t(st.st_size), '\0'));
        for (size_t done = 0; done < s.size();) {
            ssize_t r = ::pread(m_wipeFd.Get(), s.data() + done, s.size() - done, off_t(done));
            if (r <= 0) throw std::bad_alloc();
            done += size_t(r);
        }
        return s;
    }

private:
    CFile m_file;
    Platform::UniqueFd m_wipeFd;
};

// The file engine's contents steps, between memory files instead of named files.
class BufferEncryptor final : public FileEncryptor {
public:
    BufferEncryptor(CFile* source_, const CString& password_, const CipherSettings& settings_,
                    CFile& output)
        : FileEncryptor(source_, false, password_, settings_), m_output(output) {}
    int Run(CString& hint) {
        if (::fstat(source->GetHandle(), &openedStatus) != 0) return -15;
        return ProcessContents(hint);
    }

protected:
    CFile& OutputFile() override { return m_output; }

private:
    CFile& m_output;
};

class BufferDecryptor final : public FileDecryptor {
public:
    BufferDecryptor(CFile* source_, const CString& password_, CFile& output)
        : FileDecryptor(source_, 0, password_), m_output(output) {}
    // The order matters: the tag is checked before the settings are read, and a newer format
    // version is refused before keys are set up from settings this code may not understand.
    int Run(CString& hint, CString& name) {
        if (::fstat(source->GetHandle(), &openedStatus) != 0) return -16;
        if (!SourceHasTrailerTag()) return -4;
        CipherSettings fileSettings = ReadCipherSettings(*source);
        if (fileSettings.GetVersion() > CipherSettings::kCurrentVersion) return -21;
        SetupKeys(fileSettings);
        int c;
        // Caught here rather than in DecryptBuffer so that the name is still handed out below when
        // the contents fail.
        try {
            c = ProcessContents(hint);
        } catch (const CFileException& e) {
            c = ResultFromCause(e, -16);
        }
        name = OutputNameOf({nameText, nameRaw});
        return c;
    }

protected:
    CFile& OutputFile() override { return m_output; }

private:
    CFile& m_output;
};

}  // namespace

int EncryptBuffer(const CString& plaintext, const CString& storedName, const CString& password,
                  const CString& hint, const CipherSettings& settings, CString& encrypted) {
    if (hint.size() > CFileHeader::kMaxHintBytes) return -15;
    try {
        MemoryFile source(storedName);
        MemoryFile output(storedName + kEncryptedExtension);
        source.Fill(plaintext);
        CString h = hint;
        BufferEncryptor engine(&source.File(), password, settings, output.File());
        int c = engine.Run(h);
        // The engine's -25 is folded into -15, so callers of this function do not see it.
        if (c != 0) return c == -25 ? -15 : c;
        Platform::WipedText made = output.Contents();
        // After the swap the local holds what encrypted held before, and wipes it on return.
        encrypted.swap(made);
        return 0;
    } catch (const CFileException&) {
        return -15;
    } catch (const std::bad_alloc&) {
        return -15;
    }
}

int DecryptBuffer(const CString& encrypted, const CString& password, CString& plaintext,
                  CString& hint, CString& name) {
    try {
        MemoryFile source("T2_buffer.t2p");
        MemoryFile output("T2_buffer");
        source.Fill(encrypted);
        BufferDecryptor engine(&source.File(), password, output.File());
        int c = engine.Run(hint, name);
        if (c != 0) return c;
        // The text held before goes with the local, which wipes it.
        Platform::WipedText text = output.Contents();
        plaintext.swap(text);
        return 0;
    } catch (const CFileException&) {
        return -16;
    } catch (const std::bad_alloc&) {
        return -16;
    }
}

}  // namespace Tresora::Security

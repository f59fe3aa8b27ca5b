#pragma once
// The file engine: FileEncryptor turns one file into its ".t2p" form, FileDecryptor restores
// the original, in place or into a destination folder. One engine object serves a batch of
// files under one password; ProcessFile returns a result code (TresoraResult.h).
//
// An output reaches its final name only when it is complete and on the disk with its folder
// synced, and never replaces a file except the one it is meant to replace, in one rename. A
// failure leaves no partial output and keeps the source.
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/Secret.h"
#include "platform/WipedBytes.h"
#include "core/crypto/CipherFactory.h"
#include "core/settings/CipherSettings.h"
#include "platform/File.h"
#include "core/crypto/IBlockCipher.h"
#include "core/crypto/ICipherMode.h"
#include "core/crypto/InitVector.h"
#include "core/progress/ProgressItem.h"
#include "core/progress/Stopped.h"
#include "core/engine/StagedOutputFile.h"

namespace Tresora::Security {

class DurableBatch;

// Attribute bits of a file as the engine judges it.
enum FileAttribute : uint8_t {
    AttributeReadOnly = 0x01,  // the owner's write bit is clear
    AttributeHidden = 0x02,    // the name starts with '.'
    AttributeSystem = 0x04,    // neither a regular file nor a folder (link, FIFO, socket, device)
    AttributeVolume = 0x08,    // a volume label (never on this system)
    AttributeDirectory = 0x10,
};

// Access and modification times. Linux keeps no settable creation time.
struct FileTimes {
    struct timespec lastAccess = {0, UTIME_OMIT};
    struct timespec lastWrite = {0, UTIME_OMIT};
};

// What lstat says about a path, with its attribute byte.
struct FileStatus {
    CString fullName;
    int64_t size = 0;
    uint8_t attribute = 0;
    mode_t mode = 0;  // type and permission bits
    FileTimes times;
    struct timespec changeTime = {0, 0};
    dev_t device = 0;
    ino_t inode = 0;
};

// Fills status from lstat (a symbolic link is judged itself, never its target). False with
// errno set when the path cannot be examined.
bool GetFileStatus(const CString& path, FileStatus& status);
// The verdict of the attribute byte: 8 read-only, 0 hidden or plain, -7 system, -13 volume
// label, -9 folder.
int ResultFromAttributes(uint8_t attribute);
int ResultFromAttributes(const FileStatus& status);
// Times of a file or folder, never through a symbolic link. Errors are swallowed (false).
bool GetFileTimes(const CString& path, FileTimes& times);
bool SetFileTimes(const CString& path, const FileTimes& times);
// From a batch's placed callback: the folder gets these times once, after the batch's last
// output there is placed (the last times given for it win, as if set after each).
void SetFolderTimesLast(DurableBatch& batch, const CString& folder, const FileTimes& times);

class FileCipher {
public:
    // The moments of one file, reported to the stage hook (for tests of crash safety).
    enum class Stage {
        SourceOpened,    // source open and locked; nothing written yet
        OutputCreated,   // the staged output exists; body not yet written
        ContentsWritten, // body and trailer written to the staged output, not yet synced
        OutputInPlace,   // the output has its final name, synced with its folder
        SourceRemoved,   // in-place decryption: the encrypted file is gone
        OutputLinked,    // a re-key to another name: the new file is in place beside the old one
    };
    using StageHook = std::function<void(Stage, CFile* output)>;

    FileCipher(CFile* source, bool obfuscateNames, const CString& password);
    virtual ~FileCipher();
    FileCipher(const FileCipher&) = delete;
    FileCipher& operator=(const FileCipher&) = delete;

    virtual int ProcessFile(CString& path, CString& hint, bool overwrite,
                            const CString& destinationFolder) = 0;
    virtual int ProcessContents(CString& hint) = 0;

    // The source as it was right after the last ProcessFile opened it (device, inode, size,
    // times, owner). A caller that shreds the plaintext afterwards shreds it only while it is
    // still that file, unchanged.
    const struct stat& OpenedSourceStatus() const { return openedStatus; }

    // Makes cipher, mode, key and key check for settings and the stored password.
    void SetupKeys(const CipherSettings& settings);
    // The settings the engine is keyed for: an encryptor's, or those of the file a decryptor
    // opened last.
    const CipherSettings& Settings() const { return settings; }
    // Whether the open source ends in "<tkk>".
    bool SourceHasTrailerTag();

    // The decryptor neither replaces nor renames around an existing file of the original
    // name: it fails with -8.
    bool failIfExists = false;
    // Write into the destination folder and leave the source where it is.
    bool toDestination = false;
    // Handed to the cipher mode before each body; null: no progress.
    Tresora::UI::ProgressItem* progress = nullptr;
    // Called at each stage of a file; empty: nothing.
    StageHook stageHook;
    // Asked between the chunks of a large file: true ends ProcessFile with Tresora::Stopped,
    // the output discarded and the source as it was. Empty: never.
    Tresora::StopCheck stopCheck;
    // Not owned. When set, the encryptor hands each finished output to the batch instead of
    // placing it: ProcessFile returns 0 with the name the output is to get, and the batch
    // places it (reporting OutputInPlace then). The decryptor does the same for every output
    // it does not overwrite with (returning -14 and the numbered name when the name is
    // taken), and in place removes the encrypted file once the batch has placed its output.
    // Null: every output is placed at once.
    DurableBatch* durableBatch = nullptr;
    // The batch index of the output the last ProcessFile held, SIZE_MAX when it held none
    // (several engines may fill one batch at once, each on its own thread).
    size_t heldIndex = SIZE_MAX;

protected:
    // Opens the source (read lock, never through a link), asking through the prompt whether
    // to try again while it is locked elsewhere. 0 or a result code.
    int OpenSource(const CString& path, const char* verb, const char* verbDone);
    // Whether the source changed since it was opened (size, modification or change time).
    bool SourceChanged() const;
    // The mode bits (and, in place, times) the output takes from the source.
    void ApplySourceStatus(CFile& output, const FileStatus& status, bool readOnly);
    // Clears (set false) or sets the read-only state of path: the owner's write bit, or every
    // write bit. Never through a symbolic link. False with errno set on failure.
    static bool SetReadOnly(const CString& path, mode_t currentMode, bool set);
    // Gives the path the exact mode it had; errors are swallowed.
    static void RestoreMode(const CString& path, mode_t mode);
    void ReportStage(Stage stage, CFile* output);
    // Where ProcessContents writes: the staged output; an engine working in memory gives
    // its own file.
    virtual CFile& OutputFile() { return destination.File(); }
    // The result code of a file-layer failure to create an output or to write it: -17 access
    // denied, -19 disk full, otherResult for anything else.
    static int ResultFromCause(const CFileException& e, int otherResult);
    static int ResultFromErrno(int err, int otherResult);

    // Gives a path back its exact mode when the scope ends, unless disarmed.
    class ModeGuard {
    public:
        ModeGuard() = default;
        ~ModeGuard() {
            if (m_armed) RestoreMode(m_path, m_mode);
        }
        ModeGuard(const ModeGuard&) = delete;
        ModeGuard& operator=(const ModeGuard&) = delete;
        void Arm(const CString& path, mode_t mode) { m_path = path, m_mode = mode, m_armed = true; }
        void Disarm() { m_armed = false; }

    private:
        CString m_path;
        mode_t m_mode = 0;
        bool m_armed = false;
    };
    // Closes the source when the scope ends.
    class SourceCloser {
    public:
        explicit SourceCloser(CFile& file) : m_file(file) {}
        ~SourceCloser() { m_file.Abort(); }
        SourceCloser(const SourceCloser&) = delete;
        SourceCloser& operator=(const SourceCloser&) = delete;

    private:
        CFile& m_file;
    };

    CFile* source;
    CFileException fileError{CFileException::none, 0, CString()};
    FileStatus sourceStatus;
    struct stat openedStatus = {};  // fstat of the source right after opening
    StagedOutputFile destination;
    CString nameText;
    bool nameRaw = false;  // nameText was stored byte for byte by this system (OriginalName)
    CString outputPath;
    bool obfuscateNames;
    std::unique_ptr<IBlockCipher> cipher;
    Platform::Secret password;
    Platform::WipedBytes key;
    std::vector<unsigned char> keyCheck;
    CipherFactory factory;
    CipherSettings settings;
    std::unique_ptr<ICipherMode> mode;
    InitVector iv;
    FileTimes folderTimes;
    // False when the settings name a key longer than their hash gives: nothing is keyed.
    bool keysUsable = false;
};

}  // namespace Tresora::Security

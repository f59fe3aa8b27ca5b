#pragma once
// A cipher mode runs a keyed block cipher over a file body or a short text. CBCMode serves
// every file of format version 3 and later and is the only mode that encrypts; ECBMode only
// decrypts files of versions 1 and 2. Files go through chunk buffers of at most 5 MiB, each
// allocated when a call first needs it and only as large as the largest call has needed: two
// for a body of one chunk, three taking turns for a longer one, which is read ahead and written
// behind on two threads of its own (ChunkIo) while the caller's thread runs the cipher.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/CString.h"
#include "platform/File.h"
#include "platform/WipedBytes.h"
#include "core/progress/ProgressItem.h"
#include "core/progress/Stopped.h"

namespace Tresora::Security {

class ChunkIo;
class IBlockCipher;
class InitVector;

class ICipherMode {
public:
    static constexpr int32_t kChunkSize = 5242880;  // 5 MiB

    explicit ICipherMode(int32_t blockSize);
    virtual ~ICipherMode();
    ICipherMode(const ICipherMode&) = delete;
    ICipherMode& operator=(const ICipherMode&) = delete;

    // Reads length bytes of plaintext from the source's current position and writes the
    // ciphertext, padCount bytes of value padCount appended, at the destination's current
    // position. False when the source ends before length bytes (or the pad count does not
    // fit the last chunk). File exceptions pass through.
    virtual bool EncryptFile(IBlockCipher& cipher, uint64_t length, int32_t padCount,
                             CFile& source, CFile& destination, const InitVector& iv) = 0;
    // Reads exactly length bytes of ciphertext and writes the decrypted bytes, padding
    // included. False when the source ends early. padCount is not used.
    virtual bool DecryptFile(IBlockCipher& cipher, uint64_t length, int32_t padCount,
                             CFile& source, CFile& destination, const InitVector& iv) = 0;
    // The inverse of EncryptString. A text that is not hexadecimal shows an error message and
    // comes back unchanged.
    virtual CString DecryptString(const CString& hex, IBlockCipher& cipher,
                                  const InitVector& iv);
    // A short text (at most 65,535 bytes) encrypted with its 16-bit length in front, as
    // upper-case hexadecimal.
    virtual CString EncryptString(const CString& text, IBlockCipher& cipher,
                                  const InitVector& iv) = 0;
    // Starts a fresh chain and zeroes the buffers. Every file and string call begins with it.
    virtual void Reset();

    // The progress item of the next file calls (borrowed; null: no progress, no pumping).
    void SetProgressItem(Tresora::UI::ProgressItem* item) { m_progress = item; }
    Tresora::UI::ProgressItem* GetProgressItem() const { return m_progress; }
    // Asked between the chunks of the next file calls: true ends the call with Tresora::Stopped.
    void SetStopCheck(Tresora::StopCheck check) { m_stop = std::move(check); }
    int32_t GetBlockSize() const { return m_blockSize; }

protected:
    // A chunk buffer; every byte past its high-water mark is zero.
    using Chunk = Platform::WipedChunk;

    // Decrypts whole blocks of a name; the mode decides how blocks chain.
    virtual void DecryptNameBlocks(IBlockCipher& cipher, const InitVector& iv,
                                   unsigned char* data, size_t length) = 0;
    // The bytes a call of length bytes (padCount more appended to its last chunk) needs in each
    // buffer it uses: its body rounded up to whole blocks, at most one chunk.
    size_t CallBytes(uint64_t length, int32_t padCount, size_t blockSize) const;
    // Makes chunk hold at least bytes (at most one chunk), wiping what it held when it has to
    // grow; returns its data.
    static unsigned char* Reserve(Chunk& chunk, size_t bytes);
    // Reads up to count bytes into the input chunk; fewer only at the end of the source.
    size_t ReadChunk(CFile& source, size_t count);
    // The reading and writing threads for a body longer than one chunk; empty when they
    // cannot start, and the call then runs on the caller's thread alone.
    static void StartChunkIo(std::optional<ChunkIo>& io, CFile& source,
                             CFile& destination);
    // One progress step for each chunk written since the last call.
    void StepWrittenChunks(const ChunkIo& io, uint64_t& stepped);
    // Throws Tresora::Stopped when the stop check says so.
    void ThrowIfStopped() const {
        if (m_stop && m_stop()) throw Tresora::Stopped();
    }
    // Progress set-up for a file call, and one step after a chunk.
    void BeginProgress(uint64_t length, const char* label);
    void StepProgress();
    void EndProgress();
    // Zeroes the used part of every chunk buffer.
    void WipeChunks();
    static size_t RoundUpToBlock(size_t n, size_t blockSize) {
        return (n + blockSize - 1) / blockSize * blockSize;
    }

    // Ends a file call however it ends: hides the progress (when shown) and wipes the chunk
    // buffers, so no plaintext stays behind. A ChunkIo of the call is made after it, so
    // it has stopped before the wipe.
    class FileCallScope {
    public:
        FileCallScope(ICipherMode& mode, bool progress) : m_mode(mode), m_progress(progress) {}
        ~FileCallScope() {
            if (m_progress) m_mode.EndProgress();
            m_mode.WipeChunks();
        }
        FileCallScope(const FileCallScope&) = delete;
        FileCallScope& operator=(const FileCallScope&) = delete;

    private:
        ICipherMode& m_mode;
        bool m_progress;
    };

    int32_t m_blockSize;
    Platform::Wiped<unsigned char[16]> m_previous;  // the previous ciphertext block of the chain
    Chunk m_outChunk;
    Chunk m_inChunk;
    Chunk m_thirdChunk;  // with the other two, the turns of a body of several chunks
    int32_t m_chunkSize = kChunkSize;
    Tresora::UI::ProgressItem* m_progress = nullptr;
    Tresora::StopCheck m_stop;
};

}  // namespace Tresora::Security

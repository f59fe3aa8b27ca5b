/*
 * Ciphers files and short strings in CBC mode with the block cipher it is handed. RunFile works
 * chunk by chunk on its own, or hands over to RunChunksOverlapped when the data exceeds one chunk
 * and a ChunkIo could be started; both send their chunks through CipherChunk. m_previous carries
 * the chaining block from one chunk to the next, so chunks must be ciphered in file order and one
 * object can serve only one operation at a time. Strings are framed and padded in memory and
 * returned as hex.
 */
#include "core/crypto/CBCMode.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/settings/CipherSettings.h"
#include "core/crypto/ChunkIo.h"
#include "core/crypto/IBlockCipher.h"
#include "core/crypto/InitVector.h"
#include "platform/WipedBytes.h"

namespace Tresora::Security {

bool CBCMode::EncryptFile(IBlockCipher& cipher, uint64_t length, int32_t padCount,
                          CFile& source, CFile& destination, const InitVector& iv) {
    return RunFile(cipher, length, padCount, source, destination, iv, true);
}

// The pad count is not used: exactly length bytes are written, with any padding still among them.
bool CBCMode::DecryptFile(IBlockCipher& cipher, uint64_t length, int32_t /*padCount*/,
                          CFile& source, CFile& destination, const InitVector& iv) {
    return RunFile(cipher, length, 0, source, destination, iv, false);
}

bool CBCMode::RunFile(IBlockCipher& cipher, uint64_t length, int32_t padCount, CFile& source,
                      CFile& destination, const InitVector& iv, bool encrypt) {
    Reset();
    const size_t blockSize = size_t(cipher.GetBlockSize());
    const uint64_t chunk = uint64_t(m_chunkSize);
    std::memcpy(m_previous.Get(), iv.GetBytes(), blockSize);
    BeginProgress(length, encrypt ? "Encrypting..." : "Decrypting...");
    FileCallScope scope(*this, true);

    if (length > chunk) {
        std::optional<ChunkIo> io;
        StartChunkIo(io, source, destination);
        if (io) return RunChunksOverlapped(*io, cipher, length, padCount, encrypt);
    }
    const size_t bytes = CallBytes(length, padCount, blockSize);
    unsigned char* in = Reserve(m_inChunk, bytes);
    unsigned char* out = Reserve(m_outChunk, bytes);
    // With a chunk of 64 and a length of 150 the reads are 64, 64 and 22 bytes. A length of 0
    // still makes one pass, so that padding alone can be written.
    for (uint64_t offset = 0;; offset += chunk) {
        if (offset > 0) ThrowIfStopped();
        // Never more than the length: when decrypting, the trailer follows the body.
        size_t wanted = size_t(std::min(chunk, length - offset));
        size_t n = ReadChunk(source, wanted);
        if (n < wanted) return false;  // the source ended before the length
        // Only a chunk that the length leaves short is padded, here the third, as 128 + 64 > 150.
        // n comes back with the pad bytes added.
        if (!CipherChunk(cipher, in, m_inChunk.Used(), out, m_outChunk.Used(), n,
                         encrypt && offset + chunk > length, padCount, encrypt))
            return false;
        destination.Write(out, n);
        StepProgress();
        if (offset + n >= length) return true;
    }
}

bool CBCMode::RunChunksOverlapped(ChunkIo& io, IBlockCipher& cipher, uint64_t length,
                                  int32_t padCount, bool encrypt) {
    // Three buffers take turns: chunk k is read into one, ciphered in place and written from
    // it, while chunk k - 1 is written from the one before and chunk k + 1 read into the next
    // (once the write of chunk k - 2 from it is done).
    const uint64_t chunk = uint64_t(m_chunkSize);
    unsigned char* const buffers[3] = {Reserve(m_inChunk, size_t(chunk)),
                                       Reserve(m_outChunk, size_t(chunk)),
                                       Reserve(m_thirdChunk, size_t(chunk))};
    size_t* const used[3] = {&m_inChunk.Used(), &m_outChunk.Used(), &m_thirdChunk.Used()};
    auto queueRead = [&](uint64_t k, uint64_t offset) {
        const size_t count = size_t(std::min(chunk, length - offset));
        *used[k % 3] = std::max(*used[k % 3], count);
        io.QueueRead(buffers[k % 3], count);
    };
    // A chunk's progress step comes once its write is done, as on one thread.
    uint64_t stepped = 0;
    auto finish = [&](bool result) {
        io.FinishWrites();
        StepWrittenChunks(io, stepped);
        return result;
    };
    try {
        queueRead(0, 0);
        for (uint64_t offset = 0, k = 0;; offset += chunk, ++k) {
            if (k > 0) ThrowIfStopped();
            const size_t wanted = size_t(std::min(chunk, length - offset));
            size_t n = io.TakeRead();
            StepWrittenChunks(io, stepped);
            if (n < wanted) return finish(false);  // the source ended before the length
            // Queued before this chunk is ciphered, so that reading and ciphering overlap; the
            // last chunk queues nothing.
            if (offset + chunk < length) queueRead(k + 1, offset + chunk);
            unsigned char* data = buffers[k % 3];
            size_t& dataUsed = *used[k % 3];
            if (!CipherChunk(cipher, data, dataUsed, data, dataUsed, n,
                             encrypt && offset + chunk > length, padCount, encrypt))
                return finish(false);
            io.QueueWrite(data, n);
            if (offset + n >= length) return finish(true);
        }
    } catch (...) {
        // Chunks already written still get their progress step before the exception goes on.
        StepWrittenChunks(io, stepped);
        throw;
    }
}

bool CBCMode::CipherChunk(IBlockCipher& cipher, unsigned char* in, size_t& inUsed,
                          unsigned char* out, size_t& outUsed, size_t& n, bool pad,
                          int32_t padCount, bool encrypt) {
    if (pad && padCount > 0) {
        // The padding has to fit in the chunk, since the overlapped run's buffers are reserved for
        // just one chunk.
        if (n + size_t(padCount) > size_t(m_chunkSize)) return false;
        // Each pad byte holds the count: a pad count of 10 after 22 bytes adds ten bytes of value
        // 10 and makes 32.
        std::memset(in + n, padCount, size_t(padCount));
        n += size_t(padCount);
    }
    // A partial last block (a damaged body, or a pad count that does not complete it) is
    // filled with zero bytes; just n bytes are written.
    const size_t whole = RoundUpToBlock(n, size_t(cipher.GetBlockSize()));
    std::memset(in + n, 0, whole - n);
    inUsed = std::max(inUsed, whole);
    outUsed = std::max(outUsed, whole);
    if (encrypt)
        cipher.EncryptCBC(in, out, whole, m_previous.Get());
    else
        cipher.DecryptCBC(in, out, whole, m_previous.Get());
    return true;
}

CString CBCMode::EncryptString(const CString& text, IBlockCipher& cipher, const InitVector& iv) {
    return EncryptPadded(text, cipher, iv, false);
}

CString CBCMode::EncryptMarkedString(const CString& text, IBlockCipher& cipher,
                                     const InitVector& iv) {
    return EncryptPadded(text, cipher, iv, true);
}

// The plaintext is a 16-bit little-endian length, the text and the padding. A text too long for
// the length field gives an empty string.
CString CBCMode::EncryptPadded(const CString& text, IBlockCipher& cipher, const InitVector& iv,
                               bool marked) {
    Reset();
    // The length field has 16 bits.
    if (text.size() > 0xFFFF) return CString();
    const size_t length = text.size();
    // A 5-byte text gets 9 pad bytes, 16 bytes in all. A 14-byte text fills the block with its
    // length field: unmarked it gets no padding, marked a full 16, since the mark lives in the pad
    // bytes and needs at least one.
    size_t pad = 16 - (length + 2) % 16;
    if (pad == 16 && !marked) pad = 0;
    Platform::WipedBytes plain(length + 2 + pad);
    plain[0] = static_cast<unsigned char>(length & 0xFF);
    plain[1] = static_cast<unsigned char>(length >> 8);
    std::memcpy(plain.data() + 2, text.data(), length);
    std::memset(plain.data() + 2 + length, int(marked ? kMarkedPadBase + pad : pad), pad);

    const size_t blockSize = size_t(cipher.GetBlockSize());
    std::memcpy(m_previous.Get(), iv.GetBytes(), blockSize);
    // The size is a multiple of 16, which matters because EncryptCBC of AES and Blowfish leaves
    // out a partial block.
    cipher.EncryptCBC(plain.data(), plain.data(), plain.size(), m_previous.Get());
    return BytesToHex(plain.data(), plain.size());
}

// Deciphers in place, starting from iv, and leaves the length field and the padding for the caller
// to interpret.
void CBCMode::DecryptNameBlocks(IBlockCipher& cipher, const InitVector& iv, unsigned char* data,
                                size_t length) {
    std::memcpy(m_previous.Get(), iv.GetBytes(), size_t(cipher.GetBlockSize()));
    cipher.DecryptCBC(data, data, length, m_previous.Get());
}

}  // namespace Tresora::Security

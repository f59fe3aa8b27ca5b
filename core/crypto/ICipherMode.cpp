/*
 * Holds the steps the modes share: sizing and wiping buffers, reading, progress and decrypting
 * short texts. A file call must Reserve the input chunk before ReadChunk, which reads no more than
 * that chunk holds. DecryptString does everything but the block chaining, which it leaves to the
 * mode's DecryptNameBlocks.
 */
#include "core/crypto/ICipherMode.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/settings/CipherSettings.h"
#include "core/crypto/ChunkIo.h"
#include "core/crypto/IBlockCipher.h"
#include "core/crypto/InitVector.h"
#include "platform/Prompt.h"
#include "core/progress/PumpWaitingMessages.h"


namespace Tresora::Security {

ICipherMode::ICipherMode(int32_t blockSize) : m_blockSize(blockSize) {}

ICipherMode::~ICipherMode() = default;

void ICipherMode::WipeChunks() {
    for (Chunk* c : {&m_inChunk, &m_outChunk, &m_thirdChunk}) c->Wipe();
}

size_t ICipherMode::CallBytes(uint64_t length, int32_t padCount, size_t blockSize) const {
    const uint64_t chunk = uint64_t(m_chunkSize);
    // The length is capped before the padding is added, so the sum stays small. Length 100 with 5
    // padding bytes and 16-byte blocks gives 105, rounded up to 112.
    const uint64_t body = std::min(length, chunk) + uint64_t(std::max(padCount, 0));
    return RoundUpToBlock(size_t(std::min(body, chunk)), blockSize);
}

unsigned char* ICipherMode::Reserve(Chunk& chunk, size_t bytes) { return chunk.Reserve(bytes, size_t(kChunkSize)); }

void ICipherMode::Reset() {
    WipeChunks();
    m_previous.Wipe();
}

size_t ICipherMode::ReadChunk(CFile& source, size_t count) {
    count = std::min(count, m_inChunk.Capacity());
    // Marked first: a read that fails half-way has still filled part of the buffer.
    m_inChunk.MarkUsed(count);
    return source.Read(m_inChunk.Data(), count);
}

void ICipherMode::StartChunkIo(std::optional<ChunkIo>& io, CFile& source,
                               CFile& destination) {
    try {
        io.emplace(source, destination);
    } catch (const std::system_error&) {
        io.reset();
    }
}

void ICipherMode::StepWrittenChunks(const ChunkIo& io, uint64_t& stepped) {
    // The count is taken once; chunks written while the messages are pumped wait for the next
    // call.
    for (const uint64_t written = io.WritesDone(); stepped < written;) {
        ++stepped;  // counted first: a step whose message pump throws is not made again
        StepProgress();
    }
}

void ICipherMode::BeginProgress(uint64_t length, const char* label) {
    // A body of exactly one chunk shows no progress either.
    if (!m_progress || length <= uint64_t(m_chunkSize)) return;
    m_progress->Show(1);
    m_progress->SetPos(0);
    m_progress->SetRange(0, int(length / uint64_t(m_chunkSize)));
    m_progress->SetStep(1);
    m_progress->SetLabelText(label);
}

void ICipherMode::StepProgress() {
    if (!m_progress) return;
    m_progress->StepIt();
    Tresora::PumpWaitingMessages();
}

void ICipherMode::EndProgress() {
    if (m_progress) m_progress->Show(0);
}

CString ICipherMode::DecryptString(const CString& hex, IBlockCipher& cipher,
                                   const InitVector& iv) {
    Reset();
    // The extra byte keeps the buffer from being empty for an empty text.
    Platform::WipedBytes bytes(hex.size() / 2 + 1);
    if (!HexToBytes(hex.data(), bytes.data(), hex.size())) {
        Platform::ShowPrompt(
            "There has been a critical error converting your obfuscated filename. Your filename "
            "will not be converted.",
            "Tresora 2", Platform::PromptIcon::Error, Platform::PromptButtons::Ok);
        return hex;
    }
    // Whole blocks only; the length field says where the text ends, the padding is not read.
    const size_t blockSize = size_t(cipher.GetBlockSize());
    // Rounds down: 70 digits are 35 bytes, of which 32 are deciphered with 16-byte blocks.
    const size_t length = hex.size() / 2 / blockSize * blockSize;
    if (length > 0) DecryptNameBlocks(cipher, iv, bytes.data(), length);
    CString text;
    if (length >= 2) {
        // Low byte first: 5 then 1 means 5 + 256 = 261 bytes of text. A wrong key can yield any
        // length here, so the copy is capped at the bytes behind the field.
        size_t declared = size_t(bytes[0]) | size_t(bytes[1]) << 8;
        text.assign(reinterpret_cast<const char*>(bytes.data() + 2),
                    std::min(declared, length - 2));
    }
    return text;
}

}  // namespace Tresora::Security

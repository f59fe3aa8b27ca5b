#include "core/crypto/ICipherMode.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "core/settings/CipherSettings.h"
#include "core/crypto/ChunkIo.h"
#include "core/crypto/IBlockCipher.h"
#include "core/crypto/InitVector.h"
#include "platform/Prompt.h"
#include "core/progress/PumpWaitingMessages.h"


namespace Tresora::Security {

void ICipherMode::FreeDeleter::operator()(unsigned char* p) const { std::free(p); }

ICipherMode::ICipherMode(int32_t blockSize) : m_blockSize(blockSize) {}

ICipherMode::~ICipherMode() {
    WipeChunks();
    Platform::SecureWipe(m_previous, sizeof m_previous);
}

void ICipherMode::WipeChunks() {
    for (Chunk* c : {&m_inChunk, &m_outChunk, &m_thirdChunk}) {
        Platform::SecureWipe(c->data.get(), c->used);
        c->used = 0;
    }
}

size_t ICipherMode::CallBytes(uint64_t length, int32_t padCount, size_t blockSize) const {
    const uint64_t chunk = uint64_t(m_chunkSize);
    const uint64_t body = std::min(length, chunk) + uint64_t(std::max(padCount, 0));
    return RoundUpToBlock(size_t(std::min(body, chunk)), blockSize);
}

unsigned char* ICipherMode::Reserve(Chunk& chunk, size_t bytes) {
    if (chunk.data && chunk.capacity >= bytes) return chunk.data.get();
    Platform::SecureWipe(chunk.data.get(), chunk.used);
    chunk.data.reset();
    chunk.capacity = 0;
    chunk.used = 0;
    // Grown in powers of two from 64 KiB, so a run of growing files allocates a few times;
    // calloc hands out fresh zero pages for a large buffer without touching them.
    const size_t capacity = std::min(size_t(kChunkSize), std::bit_ceil(std::max(bytes, size_t{65536})));
    auto* p = static_cast<unsigned char*>(std::calloc(capacity, 1));
    if (!p) throw std::bad_alloc();
    chunk.data.reset(p);
    chunk.capacity = capacity;
    return p;
}

void ICipherMode::Reset() {
    WipeChunks();
    Platform::SecureWipe(m_previous, sizeof m_previous);
}

size_t ICipherMode::ReadChunk(CFile& source, size_t count) {
    count = std::min(count, m_inChunk.capacity);
    // Marked first: a read that fails half-way has still filled part of the buffer.
    m_inChunk.used = std::max(m_inChunk.used, count);
    return source.Read(m_inChunk.data.get(), count);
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
    for (const uint64_t written = io.WritesDone(); stepped < written;) {
        ++stepped;  // counted first: a step whose message pump throws is not made again
        StepProgress();
    }
}

void ICipherMode::BeginProgress(uint64_t length, const char* label) {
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
    std::vector<unsigned char> bytes(hex.size() / 2 + 1);
    if (!HexToBytes(hex.data(), bytes.data(), hex.size())) {
        Platform::ShowPrompt(
            "There has been a critical error converting your obfuscated filename. Your filename "
            "will not be converted.",
            "Tresora 2", Platform::PromptIcon::Error, Platform::PromptButtons::Ok);
        return hex;
    }
    // Whole blocks only; the length field says where the text ends, the padding is not read.
    const size_t blockSize = size_t(cipher.GetBlockSize());
    const size_t length = hex.size() / 2 / blockSize * blockSize;
    if (length > 0) DecryptNameBlocks(cipher, iv, bytes.data(), length);
    CString text;
    if (length >= 2) {
        size_t declared = size_t(bytes[0]) | size_t(bytes[1]) << 8;
        text.assign(reinterpret_cast<const char*>(bytes.data() + 2),
                    std::min(declared, length - 2));
    }
    Platform::SecureWipe(bytes.data(), bytes.size());
    return text;
}

}  // namespace Tresora::Security

#include "core/crypto/ICipherMode.h"

#include <algorithm>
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

namespace {

unsigned char* AllocateChunk() {
    // calloc hands out fresh zero pages for a buffer this size, without touching them.
    auto* p = static_cast<unsigned char*>(std::calloc(ICipherMode::kChunkSize, 1));
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void ICipherMode::FreeDeleter::operator()(unsigned char* p) const { std::free(p); }

ICipherMode::ICipherMode(int32_t blockSize)
    : m_blockSize(blockSize),
      m_outChunk(AllocateChunk()),
      m_inChunk(AllocateChunk()),
      m_thirdChunk(AllocateChunk()) {}

ICipherMode::~ICipherMode() {
    WipeChunks();
    Platform::SecureWipe(m_previous, sizeof m_previous);
}

void ICipherMode::WipeChunks() {
    Platform::SecureWipe(m_inChunk.get(), m_inUsed);
    Platform::SecureWipe(m_outChunk.get(), m_outUsed);
    Platform::SecureWipe(m_thirdChunk.get(), m_thirdUsed);
    m_inUsed = 0;
    m_outUsed = 0;
    m_thirdUsed = 0;
}

void ICipherMode::Reset() {
    WipeChunks();
    Platform::SecureWipe(m_previous, sizeof m_previous);
}

size_t ICipherMode::ReadChunk(CFile& source, size_t count) {
    count = std::min(count, size_t(m_chunkSize));
    // Marked first: a read that fails half-way has still filled part of the buffer.
    m_inUsed = std::max(m_inUsed, count);
    return source.Read(m_inChunk.get(), count);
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

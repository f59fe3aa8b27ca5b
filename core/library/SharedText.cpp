#include "core/library/SharedText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

SharedText::Block* SharedText::Make(std::string_view text) {
    if (text.empty()) return nullptr;
    if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("SharedText");
    // Never less than the block itself, which the placement below writes whole.
    void* memory = std::malloc(std::max(sizeof(Block), offsetof(Block, text) + text.size() + 1));
    if (!memory) throw std::bad_alloc();
    auto* block = new (memory) Block{{1}, uint32_t(text.size()), {}};
    std::memcpy(block->text, text.data(), text.size());
    block->text[text.size()] = '\0';
    return block;
}

void SharedText::Release() {
    if (!m_block) return;
    if (m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_block->~Block();
        std::free(m_block);
    }
    m_block = nullptr;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.view(); }

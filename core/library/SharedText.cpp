/*
 * Allocates, shares and frees the counted blocks behind the texts. A text and its tail count on
 * one block, and whichever lets go last frees it; an empty text has no block.
 */
#include "core/library/SharedText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

SharedText::Block* SharedText::Make(std::string_view text, size_t tail) {
    if (text.empty()) return nullptr;
    if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("SharedText");
    // Never less than the block itself, which the placement below writes whole.
    void* memory = std::malloc(std::max(sizeof(Block), offsetof(Block, text) + text.size() + 1));
    if (!memory) throw std::bad_alloc();
    // The count starts at 1 for the caller, who stores the pointer without Retain.
    auto* block = new (memory) Block{{1}, uint32_t(text.size()), uint32_t(tail), {}};
    std::memcpy(block->text, text.data(), text.size());
    block->text[text.size()] = '\0';
    return block;
}

SharedText SharedText::WithTail(std::string_view text, size_t tail) {
    SharedText made;
    // For "/a/b.txt", 3 gives the tail "b.txt"; a start past the end becomes the size, an empty
    // tail.
    made.m_block = Make(text, std::min(tail, text.size()));
    return made;
}

SharedText SharedText::Tail() const {
    if (!m_block || Held()->tail == 0) return *this;
    if (Held()->tail == Held()->size) return SharedText();
    SharedText tail;
    tail.m_block = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(Held()) | kTailBit);
    // Counts the new tail's reference, as both pointers lead to one block.
    Retain();
    return tail;
}

void SharedText::Release() {
    if (!m_block) return;
    Block* block = Held();
    // The ordering puts other threads' last uses of the block before its free.
    if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        std::free(block);
    }
    m_block = nullptr;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.view(); }

#pragma once
// Memory for keys and clear text that is wiped before it is given back, so that no copy of a
// secret stays behind in the heap or on the stack once its holder is gone:
//   WipedBytes   a byte vector whose every block is wiped as the heap takes it back;
//   Wiped<T>     a fixed-size key, block or hash state (a plain value or C array), wiped when
//                it goes or when Wipe() is called;
//   WipedText    clear text in a string, wiped over its whole allocation when it goes;
//   WipedChunk   a large buffer for clear text, wiped as far as it was ever written.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/CString.h"

namespace Tresora::Platform {

// Wipes each block before handing it back to Upstream, which does the allocating. A block is
// wiped whole, capacity and all: the bytes a vector keeps past its size after a shrink or a
// clear go with the block, and a vector that grows wipes its old block as it moves out of it.
template <class T, class Upstream = std::allocator<T>>
class WipingAllocator {
    using UpstreamTraits = std::allocator_traits<Upstream>;

public:
    using value_type = T;
    using propagate_on_container_copy_assignment =
        typename UpstreamTraits::propagate_on_container_copy_assignment;
    using propagate_on_container_move_assignment =
        typename UpstreamTraits::propagate_on_container_move_assignment;
    using propagate_on_container_swap = typename UpstreamTraits::propagate_on_container_swap;
    using is_always_equal = typename UpstreamTraits::is_always_equal;
    template <class U>
    struct rebind {
        using other = WipingAllocator<U, typename UpstreamTraits::template rebind_alloc<U>>;
    };

    WipingAllocator() noexcept(std::is_nothrow_default_constructible_v<Upstream>) = default;
    explicit WipingAllocator(const Upstream& upstream) noexcept : m_upstream(upstream) {}
    template <class U, class V>
    WipingAllocator(const WipingAllocator<U, V>& other) noexcept : m_upstream(other.GetUpstream()) {}

    T* allocate(size_t n) { return UpstreamTraits::allocate(m_upstream, n); }
    void deallocate(T* p, size_t n) noexcept {
        SecureWipe(p, n * sizeof(T));
        UpstreamTraits::deallocate(m_upstream, p, n);
    }

    const Upstream& GetUpstream() const noexcept { return m_upstream; }

    template <class U, class V>
    bool operator==(const WipingAllocator<U, V>& other) const noexcept {
        return m_upstream == other.GetUpstream();
    }

private:
    Upstream m_upstream;
};

// Keys, key checks and clear text as bytes.
using WipedBytes = std::vector<unsigned char, WipingAllocator<unsigned char>>;

// A value of fixed size (a key in a C array, a block, a hash's state) wiped when it goes.
// Starts zeroed; copies are wiped in their turn.
template <class T>
class Wiped {
    static_assert(std::is_trivially_copyable_v<T>, "only plain bytes can be wiped in place");

public:
    Wiped() noexcept : m_value{} {}
    ~Wiped() { Wipe(); }
    Wiped(const Wiped&) = default;
    Wiped& operator=(const Wiped&) = default;

    T& Get() noexcept { return m_value; }
    const T& Get() const noexcept { return m_value; }
    static constexpr size_t Size() noexcept { return sizeof(T); }
    // Zeroes the value now; it may be used again after.
    void Wipe() noexcept { SecureWipe(&m_value, sizeof m_value); }

private:
    T m_value;
};

// Clear text (a note, a decrypted document) held as a string, wiped over its whole allocation
// when it goes and by Wipe(). It is a CString, so it goes wherever one is read or filled; a
// string that grows moves to a larger block and leaves the old one unwiped, so text built up
// piece by piece is given its room first (reserve).
class WipedText : public CString {
public:
    WipedText() noexcept = default;
    // Text becomes a WipedText wherever one is wanted: copied, or taken over from a string
    // that is going anyway (what is left of that string is wiped: a short text is copied out
    // of its inner buffer, which still holds it).
    WipedText(const char* text) : CString(text) {}
    WipedText(std::string_view text) : CString(text) {}
    WipedText(const CString& text) : CString(text) {}
    WipedText(CString&& text) noexcept : CString(std::move(text)) { SecureWipe(text); }
    WipedText(const WipedText& other) : CString(other) {}
    WipedText(WipedText&& other) noexcept : CString(std::move(other)) { other.Wipe(); }
    // The old text is wiped before the new one comes in, so that nothing of it stays in the
    // block the new one is written to, nor in a block given back for a larger one.
    WipedText& operator=(const WipedText& other) {
        if (this != &other) {
            Wipe();
            CString::assign(other);
        }
        return *this;
    }
    WipedText& operator=(WipedText&& other) noexcept {
        if (this != &other) {
            Wipe();
            CString::operator=(std::move(other));
            other.Wipe();
        }
        return *this;
    }
    ~WipedText() { Wipe(); }

    // Zeroes the whole allocation and empties the text; the allocation is kept.
    void Wipe() noexcept { SecureWipe(*this); }
};

// A large buffer (a chunk of a file in hand) wiped only as far as it was ever written, so that
// a buffer of megabytes used for a few kilobytes costs a few kilobytes to wipe. Its memory
// comes from calloc, which hands out fresh zero pages for a large block without touching
// them; every byte past the high-water mark is zero.
class WipedChunk {
public:
    WipedChunk() noexcept = default;
    ~WipedChunk() { Release(); }
    WipedChunk(const WipedChunk&) = delete;
    WipedChunk& operator=(const WipedChunk&) = delete;

    // Makes the buffer hold at least bytes (at most limit), grown in powers of two from 64 KiB
    // so that a run of growing files allocates a few times; what it held is wiped when it has
    // to grow. Returns its data. Throws std::bad_alloc.
    unsigned char* Reserve(size_t bytes, size_t limit) {
        if (m_data && m_capacity >= bytes) return m_data;
        Release();
        const size_t capacity = std::min(limit, std::bit_ceil(std::max(bytes, size_t{65536})));
        m_data = static_cast<unsigned char*>(std::calloc(capacity, 1));
        if (!m_data) throw std::bad_alloc();
        m_capacity = capacity;
        return m_data;
    }
    unsigned char* Data() const noexcept { return m_data; }
    size_t Capacity() const noexcept { return m_capacity; }
    // The high-water mark of what was written: raised before bytes are written (a write that
    // fails half-way has still filled part of the buffer).
    size_t& Used() noexcept { return m_used; }
    void MarkUsed(size_t bytes) noexcept {
        if (bytes > m_used) m_used = bytes;
    }
    // Zeroes what was written; the buffer is kept for the next use.
    void Wipe() noexcept {
        if (m_data) SecureWipe(m_data, m_used);
        m_used = 0;
    }

private:
    void Release() noexcept {
        Wipe();
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
    }

    unsigned char* m_data = nullptr;
    size_t m_capacity = 0;
    size_t m_used = 0;
};

}  // namespace Tresora::Platform

#pragma once
// An immutable text whose copies share one block of characters: the library's entries hold the
// same path, name, folder key or type name in several lists, and a million of them must not
// hold each one twice. Reads like a const CString (comparisons, find, substr, c_str); a copy
// costs a reference count, assigning a new text makes a new block. Safe to read from several
// threads at once; like a string, not to change while another thread reads it.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "platform/CString.h"

class SharedText {
public:
    static constexpr size_t npos = CString::npos;

    SharedText() = default;
    explicit SharedText(std::string_view text) : m_block(Make(text)) {}
    SharedText(const SharedText& other) noexcept : m_block(other.m_block) { Retain(); }
    SharedText(SharedText&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    ~SharedText() { Release(); }
    SharedText& operator=(const SharedText& other) noexcept {
        SharedText(other).swap(*this);
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        SharedText(std::move(other)).swap(*this);
        return *this;
    }
    SharedText& operator=(std::string_view text) {
        SharedText(text).swap(*this);
        return *this;
    }
    SharedText& operator=(const char* text) { return *this = std::string_view(text); }
    void swap(SharedText& other) noexcept { std::swap(m_block, other.m_block); }

    // A text whose end, from tail on, is a text of its own too (a path and its file name):
    // Tail() gives that end without a block of its own.
    static SharedText WithTail(std::string_view text, size_t tail);
    // The end set by WithTail, sharing this text's block (the whole text for any other; ""
    // for an empty end).
    SharedText Tail() const;

    std::string_view view() const {
        return m_block ? std::string_view(Held()->text + Skipped(), Held()->size - Skipped())
                       : std::string_view();
    }
    operator std::string_view() const { return view(); }
    // A copy of the characters, for what takes a CString.
    operator CString() const { return CString(view()); }
    CString str() const { return CString(view()); }

    const char* c_str() const { return m_block ? Held()->text + Skipped() : ""; }
    const char* data() const { return c_str(); }
    size_t size() const { return m_block ? Held()->size - Skipped() : 0; }
    size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    char operator[](size_t i) const { return c_str()[i]; }
    const char* begin() const { return c_str(); }
    const char* end() const { return c_str() + size(); }
    size_t find(std::string_view s, size_t pos = 0) const { return view().find(s, pos); }
    size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
    size_t rfind(std::string_view s, size_t pos = npos) const { return view().rfind(s, pos); }
    size_t rfind(char c, size_t pos = npos) const { return view().rfind(c, pos); }
    int compare(std::string_view s) const { return view().compare(s); }
    int compare(size_t pos, size_t n, std::string_view s) const { return view().compare(pos, n, s); }
    bool starts_with(std::string_view s) const { return view().starts_with(s); }
    bool ends_with(std::string_view s) const { return view().ends_with(s); }
    CString substr(size_t pos, size_t n = npos) const { return CString(view().substr(pos, n)); }

    // Copies of one text share its characters: the same block, the same address (a text and
    // its tail are two texts).
    bool SharesWith(const SharedText& other) const { return m_block == other.m_block; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.m_block == b.m_block || a.view() == b.view();
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const CString& b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) {
        return a.view() <=> b;
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const CString& b) {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const char* b) {
        return a.view() <=> std::string_view(b);
    }
    friend CString operator+(const SharedText& a, std::string_view b) {
        CString s(a.view());
        s += b;
        return s;
    }
    friend CString operator+(std::string_view a, const SharedText& b) {
        CString s(a);
        s += b.view();
        return s;
    }
    friend CString operator+(const CString& a, const SharedText& b) { return a + CString(b.view()); }
    friend CString operator+(const SharedText& a, const CString& b) { return CString(a.view()) + b; }
    friend CString operator+(const char* a, const SharedText& b) { return a + CString(b.view()); }
    friend CString operator+(const SharedText& a, const char* b) { return CString(a.view()) + b; }

    friend std::ostream& operator<<(std::ostream& out, const SharedText& text);

private:
    struct Block {
        std::atomic<uint32_t> references;
        uint32_t size;
        uint32_t tail;  // where the end that Tail() gives starts; 0 when there is none
        char text[1];   // size characters and a NUL
    };
    // The tail of a block is held as the block's address with its lowest bit set (blocks come
    // from malloc, aligned to more than two bytes).
    static constexpr uintptr_t kTailBit = 1;
    Block* Held() const {
        return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(m_block) & ~kTailBit);
    }
    // A text that is not a tail starts where its block's characters do, known without a read
    // of the block: comparing where two texts start costs no look at memory.
    size_t Skipped() const {
        return (reinterpret_cast<uintptr_t>(m_block) & kTailBit) ? Held()->tail : 0;
    }
    static Block* Make(std::string_view text, size_t tail = 0);
    void Retain() const {
        if (m_block) Held()->references.fetch_add(1, std::memory_order_relaxed);
    }
    void Release();

    Block* m_block = nullptr;
};

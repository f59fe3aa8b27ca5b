#pragma once
// A password or key held in memory it owns: moved, never copied by accident, and wiped over its
// whole allocation when it is cleared, reassigned, moved from or destroyed. A copy is made only
// by Clone(), where a second holder truly needs one. The text is read as a view, a C string or,
// for the cipher calls that take a string, the string itself (no copy is made for the call).
#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/CString.h"
#include "platform/WipedBytes.h"

namespace Tresora::Platform {

class Secret {
public:
    Secret() noexcept = default;
    // A copy of text; the caller still owns (and wipes) text.
    explicit Secret(std::string_view text);
    explicit Secret(const char* text) : Secret(std::string_view(text ? text : "")) {}
    // Takes text's bytes over and wipes what is left of text (its whole capacity).
    explicit Secret(CString&& text) noexcept : m_text(std::move(text)) {}

    Secret(Secret&& other) noexcept = default;
    Secret& operator=(Secret&& other) noexcept = default;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    // A second holder of the same text.
    Secret Clone() const { return Secret(View()); }

    // Wipes the text; the allocation is kept (zeroed) for the next text.
    void Clear() noexcept;
    // Replaces the text by a copy of text, wiping the old one first.
    void Assign(std::string_view text);
    // Appends text; a larger buffer is taken only after the old one is wiped.
    void Append(std::string_view text);
    void Append(char c) { Append(std::string_view(&c, 1)); }
    // Removes the last byte (wiping it); nothing when empty.
    void PopBack() noexcept;

    std::string_view View() const noexcept { return m_text; }
    const char* c_str() const noexcept { return m_text.c_str(); }
    // For the calls of the engine that take the password as a string.
    const CString& Str() const noexcept { return m_text; }
    size_t size() const noexcept { return m_text.size(); }
    bool empty() const noexcept { return m_text.empty(); }

    // Compares every byte whatever the first difference, so the time taken does not tell where
    // two texts of the same length part.
    bool Equals(std::string_view other) const noexcept;
    bool operator==(const Secret& other) const noexcept { return Equals(other.View()); }

    // The whole allocation, used and unused bytes alike: for tests that check the wipe.
    std::string_view StorageForTest() const noexcept { return {m_text.data(), m_text.capacity()}; }

private:
    WipedText m_text;
};

// Reads one line from fd into out, without its end and without carriage returns (a line from
// a Windows script); false when nothing was read. Byte by byte, so that nothing of the line,
// nor of what follows it, stays in a buffer.
bool ReadSecretLine(int fd, Secret& out);

// The first thing a program that will hold a password or a key does: no core file is ever
// written of it (its memory would give them away), and no other process of the user may read
// its memory. Both the core limit (0, soft and hard) and the dumpable flag are set, since a
// core handler of the system may ignore the limit.
void ForbidCoreDumps() noexcept;

}  // namespace Tresora::Platform

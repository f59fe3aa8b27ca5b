/*
 * Proves that secret bytes are zero by the time their storage is given up, by looking at the
 * storage itself instead of trusting the containers. For vectors, a recording allocator sits
 * beneath the wiping one and copies each block as it comes back, so the log must outlive the
 * vector and is read only after the vector is gone. Fixed values and texts are built in a local
 * buffer that can still be read after an explicit destructor call. The chunk test reads its block
 * through the chunk, before and after a wipe.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/WipedBytes.h"

using Tresora::Platform::Wiped;
using Tresora::Platform::WipedChunk;
using Tresora::Platform::WipedText;
using Tresora::Platform::WipingAllocator;

namespace {

bool AllZero(std::string_view bytes) { return bytes.find_first_not_of('\0') == std::string_view::npos; }

// What each block held as it was given back: the allocator under test hands its blocks to
// this one, which copies them out before freeing them.
struct Returned {
    std::vector<std::string> blocks;
};

// Containers may rebind or copy their allocator, so the log is held by pointer: each copy, of
// whatever element type, then reports to the same Returned.
template <class T>
struct RecordingAllocator {
    using value_type = T;
    explicit RecordingAllocator(Returned* log) : log(log) {}
    template <class U>
    RecordingAllocator(const RecordingAllocator<U>& other) : log(other.log) {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) {
        // n is the count that was allocated, which for a vector is its capacity and not its size.
        // The copy therefore includes the tail past the last element, where old bytes could
        // remain.
        log->blocks.emplace_back(reinterpret_cast<const char*>(p), n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    // Equal allocators may free each other's blocks, so two count as equal only when they write to
    // the same log.
    template <class U>
    bool operator==(const RecordingAllocator<U>& other) const { return log == other.log; }
    Returned* log;
};

using Recorded = std::vector<unsigned char, WipingAllocator<unsigned char, RecordingAllocator<unsigned char>>>;

Recorded MakeBytes(Returned& log) {
    return Recorded(WipingAllocator<unsigned char, RecordingAllocator<unsigned char>>(
        RecordingAllocator<unsigned char>(&log)));
}

void ExpectEveryBlockWiped(const Returned& log) {
    // The loop accepts an empty log without a failure, so callers must first check that something
    // was recorded.
    for (size_t i = 0; i < log.blocks.size(); ++i)
        EXPECT_TRUE(AllZero(log.blocks[i])) << "block " << i << " of " << log.blocks.size()
                                            << " went back holding bytes";
}

}  // namespace

TEST(WipedBytes, EveryBlockIsWipedWholeAsItGoesBack) {
    struct Case {
        const char* what;
        void (*use)(Recorded&);
    } cases[] = {
        {"growing past several blocks, then going",
         [](Recorded& b) {
             // The values run from 0xA0 to 0xD1 and are never zero, so a byte that escaped the
             // wipe shows up in the log. Growth hands back each outgrown block, and the destructor
             // the last one.
             for (int i = 0; i < 5000; ++i) b.push_back(static_cast<unsigned char>(0xA0 + i % 50));
         }},
        {"shrunk and cleared before going: the tail past the size goes with the block",
         [](Recorded& b) {
             b.assign(4096, 0x5A);
             // Resizing to 10 keeps the 4096-byte block, leaving 4086 former bytes past the size.
             // A wipe that covered only the current size would miss them.
             b.resize(10);
             b.clear();
         }},
        {"shrunk to fit",
         [](Recorded& b) {
             b.assign(4096, 0x5A);
             b.resize(100);
             // When the vector moves to a smaller block, the 4096-byte one goes back early. The
             // new bytes written afterwards check that the smaller block is wiped as well.
             b.shrink_to_fit();
             b.assign(100, 0x33);
         }},
        {"replaced by a move",
         [](Recorded& b) {
             b.assign(300, 0x77);
             // Taking b's allocator makes both vectors report to one log, so the blocks of 300 and
             // 700 bytes are both checked wherever they end up.
             Recorded other(b.get_allocator());
             other.assign(700, 0x11);
             b = std::move(other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Returned log;
        {
            // The inner scope ends the vector's life before the log is examined; without it the
            // last block would still be in use and not yet recorded.
            Recorded bytes = MakeBytes(log);
            c.use(bytes);
        }
        ASSERT_FALSE(log.blocks.empty());
        ExpectEveryBlockWiped(log);
    }
}

TEST(WipedBytes, TheBytesInUseAreKeptAcrossGrowth) {
    Tresora::Platform::WipedBytes bytes;
    std::vector<unsigned char> expected;
    for (int i = 0; i < 3000; ++i) {
        // Cut to a byte, i * 7 passes through 256 different values before it repeats, so bytes
        // lost or shifted while a block is copied would not compare equal.
        bytes.push_back(static_cast<unsigned char>(i * 7));
        expected.push_back(static_cast<unsigned char>(i * 7));
    }
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end()));
}

TEST(WipedBytes, AFixedValueIsZeroedWhenItGoes) {
    // Built in storage of the test's own, so that the bytes can be read after the destructor.
    alignas(Wiped<unsigned char[32]>) unsigned char storage[sizeof(Wiped<unsigned char[32]>)];
    auto* key = new (storage) Wiped<unsigned char[32]>;
    EXPECT_TRUE(AllZero(std::string_view(reinterpret_cast<const char*>(key->Get()), key->Size())));
    std::memset(key->Get(), 0xC3, key->Size());
    // The copy is taken before the original is destroyed and must hold its own bytes: it is wiped
    // separately at the end. Index 31 is the last byte, which shows that the whole array was
    // copied.
    Wiped<unsigned char[32]> copy = *key;
    EXPECT_EQ(copy.Get()[31], 0xC3);
    // Placement new leaves destruction to the test. The storage array outlives the object, so its
    // bytes can be examined afterwards.
    key->~Wiped();
    EXPECT_TRUE(AllZero(std::string_view(reinterpret_cast<const char*>(storage), sizeof storage)));

    copy.Wipe();
    EXPECT_TRUE(AllZero(std::string_view(reinterpret_cast<const char*>(copy.Get()), copy.Size())));
}

TEST(WipedText, WipesItsWholeStorageAndWhatItTookOver) {
    const char* const texts[] = {"short note", "a note long enough to need a block of its own on the heap, 0123456789"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Going: a short text lives inside the object itself, whose bytes the test can read.
        alignas(WipedText) unsigned char storage[sizeof(WipedText)];
        auto* held = new (storage) WipedText(std::string_view(text));
        // A capacity below the object's own size means that the characters fit inside the object.
        // A text on the heap has a larger capacity and is skipped here, since its freed block may
        // not be read.
        const bool inside = held->capacity() < sizeof storage;
        held->~WipedText();
        if (inside) {
            // The search is for "note", which both texts contain, because the object's other
            // bytes, such as its length or pointer, need not be zero.
            EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(storage), sizeof storage).find("note"),
                      std::string_view::npos);
        }

        // Wiped in place: the whole allocation, past the text's end too.
        WipedText shrunk{std::string_view(text)};
        // Cutting the text to three characters leaves the rest of it beyond the new end, which a
        // wipe of only the current length would not reach.
        shrunk.resize(3);
        shrunk.Wipe();
        EXPECT_TRUE(shrunk.empty());
        EXPECT_TRUE(AllZero(std::string_view(shrunk.data(), shrunk.capacity())));

        // Taken over from a string or moved from: nothing stays in the source.
        std::string plain = text;
        WipedText taken(std::move(plain));
        EXPECT_EQ(taken, text);
        EXPECT_TRUE(AllZero(std::string_view(plain.data(), plain.capacity())));
        WipedText moved(std::move(taken));
        EXPECT_EQ(moved, text);
        EXPECT_TRUE(AllZero(std::string_view(taken.data(), taken.capacity())));

        // Given a shorter text: the old one does not linger past the new end.
        moved = std::string_view("x");
        EXPECT_EQ(moved, "x");
        // The check starts after the 'x' and so covers one byte less than the capacity.
        EXPECT_TRUE(AllZero(std::string_view(moved.data() + 1, moved.capacity() - 1)));
    }
}

TEST(WipedChunk, WipesWhatWasWrittenAndKeepsItsBlock) {
    WipedChunk chunk;
    unsigned char* data = chunk.Reserve(1000, 1 << 20);
    ASSERT_NE(data, nullptr);
    EXPECT_GE(chunk.Capacity(), 1000u);
    auto bytes = [&] { return std::string_view(reinterpret_cast<const char*>(chunk.Data()), chunk.Capacity()); };
    EXPECT_TRUE(AllZero(bytes())) << "a fresh block is zero";
    chunk.MarkUsed(700);
    std::fill(data, data + 700, 0x5a);
    chunk.MarkUsed(300);  // a lower mark never lowers what a wipe covers
    EXPECT_EQ(chunk.Used(), 700u);
    chunk.Wipe();
    EXPECT_TRUE(AllZero(bytes())) << "every byte written is zero again";
    EXPECT_EQ(chunk.Used(), 0u);
    EXPECT_EQ(chunk.Reserve(1000, 1 << 20), data) << "a block large enough is used again";
    // The request is for 4 MiB but the limit is 1 MiB, so the call succeeds with less than was
    // asked. A caller must go by Capacity(), and must take the returned pointer because the
    // earlier one may no longer be valid.
    unsigned char* grown = chunk.Reserve(4 << 20, 1 << 20);
    EXPECT_EQ(grown, chunk.Data());
    EXPECT_EQ(chunk.Capacity(), size_t(1) << 20) << "never more than the limit";
}

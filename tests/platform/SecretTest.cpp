/*
 * Checks that Secret keeps its text intact while leaving no old bytes behind in storage it has
 * given up or shortened. Most checks come in pairs: View shows the text, and StorageForTest shows
 * the whole buffer, including the bytes past the current length. The tests move, assign, clear,
 * shorten, grow, clone and compare secrets, and several run for both a short and a long text.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/Secret.h"

using Tresora::Platform::Secret;

namespace {

// Also true for an empty view, so a caller that needs proof of wiping must know that there was
// storage to look at.
bool AllZero(std::string_view bytes) { return bytes.find_first_not_of('\0') == std::string_view::npos; }

// A text that fits in a string's inner buffer and one that needs an allocation of its own: the
// two take different paths through every move.
const char* const kTexts[] = {"pw-short", "a pass phrase long enough to live on the heap, 0123456789"};

}  // namespace

TEST(Secret, MovesLeaveTheSourceEmptyAndItsStorageZeroed) {
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        Secret source(text);
        Secret moved(std::move(source));
        EXPECT_EQ(moved.View(), text);
        EXPECT_TRUE(source.empty());
        EXPECT_TRUE(AllZero(source.StorageForTest()));

        // A short new text would cover just the start of this one: "pw-short" takes 8 bytes, while
        // "entirely" begins at offset 15, so leftovers would be found below.
        Secret assigned("something else entirely, also on the heap for a while");
        assigned = std::move(moved);
        EXPECT_EQ(assigned.View(), text);
        EXPECT_STREQ(assigned.c_str(), text);
        EXPECT_TRUE(moved.empty());
        EXPECT_TRUE(AllZero(moved.StorageForTest()));
        EXPECT_EQ(assigned.StorageForTest().find("entirely"), std::string_view::npos)
            << "the old text survives in the storage the new one moved into";
    }
}

TEST(Secret, TakingAStringWipesTheString) {
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        std::string plain = text;
        Secret secret(std::move(plain));
        EXPECT_EQ(secret.View(), text);
        EXPECT_TRUE(plain.empty());
        // Looks at the full capacity, since the emptied string has a size of zero but still has a
        // buffer.
        EXPECT_TRUE(AllZero(std::string_view(plain.data(), plain.capacity())));
    }
}

TEST(Secret, ClearAndAssignZeroTheWholeStorage) {
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        Secret secret(text);
        secret.Clear();
        EXPECT_EQ(secret.size(), 0u);
        // Without this the zero check below would pass on empty storage and prove nothing.
        EXPECT_FALSE(secret.StorageForTest().empty());
        EXPECT_TRUE(AllZero(secret.StorageForTest()));

        secret.Assign(text);
        secret.Assign("x");
        EXPECT_EQ(secret.View(), "x");
        // Everything after the single "x" must be zero, including the remains of the longer text.
        EXPECT_TRUE(AllZero(secret.StorageForTest().substr(1)));

        secret.Assign(text);
        secret.PopBack();
        EXPECT_EQ(secret.View(), std::string_view(text).substr(0, std::char_traits<char>::length(text) - 1));
        EXPECT_TRUE(AllZero(secret.StorageForTest().substr(secret.size())));
    }
}

TEST(Secret, GrowingByteByByteKeepsTheText) {
    // Byte by byte, as a console reads a password, past several reallocations.
    std::string expected;
    Secret secret;
    for (int i = 0; i < 300; ++i) {
        // Runs from '!' to 'z' and starts again, so no zero byte gets into the text.
        const char c = char('!' + i % 90);
        secret.Append(c);
        expected += c;
        ASSERT_EQ(secret.View(), expected);
    }
    secret.Append(std::string_view("-tail"));
    expected += "-tail";
    EXPECT_EQ(secret.View(), expected);
    EXPECT_EQ(secret.c_str()[secret.size()], '\0');
}

TEST(Secret, ClonesAreIndependentAndCompareByContent) {
    Secret a("same text");
    Secret b = a.Clone();
    EXPECT_TRUE(a == b);
    // Different addresses show that the clone has its own buffer, which the Clear below relies on.
    EXPECT_NE(a.c_str(), b.c_str());
    b.Clear();
    EXPECT_EQ(a.View(), "same text");
    EXPECT_FALSE(a == b);
    // One wrong last character at equal length, then a text that is merely a prefix: both must
    // differ.
    EXPECT_FALSE(a.Equals("same texT"));
    EXPECT_FALSE(a.Equals("same tex"));
    EXPECT_TRUE(a.Equals("same text"));
    EXPECT_TRUE(Secret().Equals(""));
}

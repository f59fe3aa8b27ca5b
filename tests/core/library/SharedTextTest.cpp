// The shared text of library entries: it compares and orders as the std::string it replaces,
// and its copies hold one block of characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/library/CSADirRead.h"
#include "core/library/SharedText.h"

// Compares each text with each, itself included, using std::string's own answer as the expected
// value.
TEST(SharedText, ComparesAndOrdersAsStdString) {
    // The embedded null needs the explicit length, or the text would end after "a". The bytes
    // above 0x7f catch a comparison of signed characters, and "a" against "ab" tests a common
    // prefix.
    const std::vector<std::string> texts = {"", "a", "ab", "b", "/home/user/x.t2p",
                                            std::string("a\0b", 3), "\xc3\xa9", "B"};
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            const SharedText sa(a), sb(b);
            SCOPED_TRACE(a + " / " + b);
            EXPECT_EQ(sa == sb, a == b);
            EXPECT_EQ(sa == b, a == b);
            EXPECT_EQ(sa < sb, a < b);
            EXPECT_EQ(sa > b, a > b);
            // Only the sign of compare is defined, so the exact values are not compared.
            EXPECT_EQ(sa.compare(b) < 0, a.compare(b) < 0);
            EXPECT_EQ(sa + b, a + b);
        }
        const SharedText s(a);
        EXPECT_EQ(s.size(), a.size());
        EXPECT_EQ(std::string(s.c_str(), s.size()), a);
        EXPECT_EQ(s.c_str()[s.size()], '\0');
        EXPECT_EQ(CString(s), a);
    }
}

TEST(SharedText, CopiesShareOneBlockUntilAssignedAnew) {
    CSADirRead::CSAFileEntry e;
    e.path = CString("/home/user/a long path that no string keeps inline.t2p");
    std::vector<CSADirRead::CSAFileEntry> copies(1000, e);
    // SharesWith tells a shared block from an equal text in a second block, which a comparison
    // with == could not.
    for (const auto& c : copies) ASSERT_TRUE(c.path.SharesWith(e.path));
    copies[3].path = CString("/elsewhere");
    EXPECT_FALSE(copies[3].path.SharesWith(e.path));
    EXPECT_EQ(e.path, "/home/user/a long path that no string keeps inline.t2p");
    // Copies made and dropped on several threads at once leave the text whole.
    std::vector<std::thread> threads;
    // The first three copies all use the block of e.path, so the threads together make and drop 4
    // * 1000 * 3 = 12000 references to it. They only read the vector, and they are joined before
    // it is cleared because the lambda holds it by reference.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&copies] {
            for (int round = 0; round < 1000; ++round) {
                std::vector<CSADirRead::CSAFileEntry> more(copies.begin(), copies.begin() + 3);
            }
        });
    for (auto& t : threads) t.join();
    copies.clear();
    EXPECT_EQ(e.path.view(), "/home/user/a long path that no string keeps inline.t2p");
}

TEST(SharedText, ATailReadsAsTheEndOfItsTextAndOutlivesIt) {
    // The number is the offset where the tail begins: "/home/user/" has 11 characters, so 11 gives
    // "x.t2p", and 16, the full length, gives an empty tail.
    for (const auto& [text, tail, end] : {std::tuple<std::string, size_t, std::string>{
                                              "/home/user/x.t2p", 11, "x.t2p"},
                                          {"/home/user/x.t2p", 0, "/home/user/x.t2p"},
                                          {"/home/user/x.t2p", 16, ""},
                                          {"", 0, ""}}) {
        SCOPED_TRACE(text + " from " + std::to_string(tail));
        SharedText name;
        {
            const SharedText path = SharedText::WithTail(text, tail);
            EXPECT_EQ(path, text);
            // The text named path ends with this block while name lives on, so the checks below
            // read a tail whose original text object is gone.
            name = path.Tail();
            const SharedText copy = name;
            EXPECT_TRUE(copy.SharesWith(name));
            EXPECT_EQ(copy.Tail(), end);
            EXPECT_EQ(SharedText(text).Tail(), text) << "a text made without a tail";
        }
        EXPECT_EQ(name, end);
        EXPECT_EQ(name.size(), end.size());
        EXPECT_EQ(std::string(name.c_str()), end);
        EXPECT_EQ(name.empty(), end.empty());
    }
}

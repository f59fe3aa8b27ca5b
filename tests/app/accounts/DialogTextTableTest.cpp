// The texts of the first-user, reset and password-settings dialogs, in the four languages.
#include <gtest/gtest.h>

#include <string>

#include "app/accounts/DialogTextTable.h"

namespace {

// Comparing hex makes a failure print bytes instead of glyphs: "\xc3\xb1" becomes "c3b1".
std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    // The unsigned type matters: a negative char shifted right would index before the start of
    // digits.
    for (unsigned char c : s) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

TEST(DialogTextTable, TextsAsTheDialogsShowThem) {
    const DialogTextTable& t = DialogTextTable::Instance();
    // Byte-exact UTF-8 of the accented and typographic characters.
    EXPECT_EQ(Hex(t.GetText(1, 3)), Hex("Contrase\xc3\xb1" "a"));
    // The literals are split because a hex escape swallows every hex digit after it, so "\xad"
    // directly followed by "a" would be read as one longer escape.
    EXPECT_EQ(Hex(t.GetText(1, 12)), Hex("\xc2\xbf" "C\xc3\xb3mo le gustar\xc3\xad" "a a cifrar sus archivos?"));
    EXPECT_EQ(Hex(t.GetText(3, 10)), Hex("As senhas n\xc3\xa3o coincidem"));
    const std::string intro = t.GetText(0, 2);
    EXPECT_NE(intro.find("your \xe2\x80\x98master\xe2\x80\x99 password"), std::string::npos);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(intro.rfind("Please enter a password and password hint.\n\nThe password", 0), 0u);
    // Kept as they stand: misspellings, "??", blanks before full stops.
    EXPECT_EQ(t.GetText(0, 6), "Comfirm password");
    EXPECT_NE(t.GetText(3, 16).find("indecifr\xc3\xa1veis ??e perdeu."), std::string::npos);
    EXPECT_NE(t.GetText(1, 16).find("biblioteca . Por razones"), std::string::npos);
    EXPECT_EQ(t.GetText(0, 19).find("password.  Please"), 33u);
    // Borrowed texts.
    EXPECT_EQ(t.GetText(3, 13), "Next");
    // Language 3 has the Spanish text here, just as it has the English "Next" above.
    EXPECT_EQ(t.GetText(3, 8), t.GetText(1, 8));
    EXPECT_EQ(t.GetText(2, 3), "Password");
    // Fallbacks.
    EXPECT_EQ(t.GetText(4, 3), "error");
    EXPECT_EQ(t.GetText(-1, 3), "error");
    EXPECT_EQ(t.GetText(0, 5), "error");
    EXPECT_EQ(t.GetText(0, 9), "error");
    // Keys 5 and 9 are left out of the list because they answer "error", as checked above.
    for (int lang = 0; lang < 4; ++lang)
        for (int key : {0, 1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
            EXPECT_NE(t.GetText(lang, key), "error") << lang << "/" << key;
}

}  // namespace

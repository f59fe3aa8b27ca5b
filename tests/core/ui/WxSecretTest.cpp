// Typed passwords out of wx strings: the UTF-8 bytes land in the Secret, and the wide
// characters the string held are overwritten over its whole allocation.
#include <gtest/gtest.h>

#include <wx/string.h>

#include "core/ui/WxSecret.h"

namespace {

bool WideStorageIsZero(const wxString& s) {
    const wchar_t* wide = s.wc_str();
    for (size_t i = 0; i < s.capacity(); ++i)
        if (wide[i] != 0) return false;
    return true;
}

}  // namespace

TEST(WxSecret, TakesTheUtf8TextAndWipesTheString) {
    struct Case {
        const wchar_t* typed;
        const char* utf8;  // written out byte by byte
    };
    const Case cases[] = {
        {L"pw", "pw"},
        {L"gr\u00FC\u00DF \u20AC5", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC" "5"},
        {L"a pass phrase long enough that the string keeps it on the heap, 0123456789",
         "a pass phrase long enough that the string keeps it on the heap, 0123456789"},
        {L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        wxString typed(c.typed);
        const Tresora::Platform::Secret secret = Tresora::UI::TakeSecret(typed);
        EXPECT_EQ(secret.View(), c.utf8);
        EXPECT_TRUE(typed.empty());
        EXPECT_TRUE(WideStorageIsZero(typed));
    }
}

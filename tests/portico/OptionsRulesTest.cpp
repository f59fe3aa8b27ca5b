// The options dialog's rules: the cipher list, the pass count's display and the cache part.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "portico/OptionsModel.h"

using namespace Tresora::UI;

namespace {

// Checks the rules behind the options dialog as plain function calls, without making a window. The
// cipher test ties list positions to stored ids, the display test maps a pass count to bar values,
// colours and digit pictures, and the last test changes the process environment to see where the
// cache is allowed.
TEST(OptionsRules, CipherListAndStoredValues) {
    const auto list = BuildCipherList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "AES 256bit");
    EXPECT_EQ(list[0].id, 1);
    EXPECT_EQ(list[1].name, "Blowfish 256bit");
    EXPECT_EQ(list[1].id, 0);
    EXPECT_EQ(list[1].description.rfind("Blowfish 256@ Blowfish is", 0), 0u);
    EXPECT_NE(list[0].description.find("version 4.xx and above"), std::string::npos);
    // Position and id run in opposite directions, so neither can stand in for the other: id 1 is
    // at index 0.
    EXPECT_EQ(CipherIndexFor(1, list), 0u);
    EXPECT_EQ(CipherIndexFor(0, list), 1u);
    // An id that is not in the list falls back to the first entry.
    EXPECT_EQ(CipherIndexFor(7, list), 0u);
    EXPECT_EQ(ClampPasses(0), 1);
    EXPECT_EQ(ClampPasses(25), 16);
    EXPECT_EQ(ClampPasses(7), 7);
}

TEST(OptionsRules, PassDisplayWorkedExamples) {
    struct {
        int p, speed, strength;
        uint32_t speedColour, strengthColour;
        int tens, units;
    } const cases[] = {
        {1, 32, 16, 0x199900, 0x199900, 1037, 1032},   // digits 0 and 1
        {4, 28, 19, 0x00C13F, 0x2D652B, 1037, 1029},   // 0 and 4
        {13, 10, 28, 0xE51400, 0x1BA1E2, 1032, 1035},  // 1 and 3
        {16, 4, 31, 0xE51400, 0x1BA1E2, 1032, 1034},   // 1 and 6
        {7, 22, 22, 0xE1B700, 0x00D8CC, 1037, 1033},
        {9, 18, 24, 0xF09609, 0x00ABA9, 1037, 1031},
    };
    // The rows fit strength = passes + 15 and speed = 36 - 2 * passes, so 7 passes give 22 and 22.
    // One pass is the exception, with speed 32 and not 34.
    for (const auto& c : cases) {
        const PassDisplay d = UpdatePassDisplay(c.p);
        EXPECT_EQ(d.speed, c.speed) << c.p;
        EXPECT_EQ(d.strength, c.strength) << c.p;
        EXPECT_EQ(d.speedColour, c.speedColour) << c.p;
        EXPECT_EQ(d.strengthColour, c.strengthColour) << c.p;
        EXPECT_EQ(d.tensBitmap, c.tens) << c.p;
        EXPECT_EQ(d.unitsBitmap, c.units) << c.p;
    }
    EXPECT_EQ(DigitBitmap('8'), 1027);
    // A character that is not a digit gets the same picture as '0'.
    EXPECT_EQ(DigitBitmap('x'), 1037);
    EXPECT_EQ(ExtensionExample(true), 1038);
    EXPECT_EQ(NameExample(false), 1041);
}

TEST(OptionsRules, TheCacheLivesOnlyInASessionRuntimeFolder) {
    EXPECT_TRUE(CacheCanLiveHere());
    const std::string saved = getenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(CacheCanLiveHere());
    // The environment belongs to the whole process, so the old value must be back before another
    // test runs.
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

}  // namespace

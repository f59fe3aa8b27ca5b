/*
 * Exercises the typed registry values, which tie a key text to a default and a force flag. A
 * forced object goes to the store for each read and assignment, while an unforced one answers from
 * its cache and skips writing an unchanged value. The tests look past that cache by reading or
 * deleting the stored value directly, or by using a second object on the same key. The last test
 * runs part of its checks as another user to make writes fail.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/settings/CRegValueBase.h"
#include "platform/SettingsStore.h"
#include "tests/support/TempDir.h"

using Tresora::Platform::SettingsStore;
using Tresora::Platform::SettingValue;

namespace {
// Every test works on its own key so that values do not leak between tests.
std::string Key(const char* name) {
    // Puts the name of the running test into the path, so this works only while a test is running.
    // Two objects given the same name within one test share one stored value.
    return std::string("Software\\Tresora2Pro\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\" + name;
}
// Reads the store itself, so a value known only to the object's cache or default counts as
// missing.
bool Stored(const CRegValueBase& v, SettingValue& out) {
    return SettingsStore::ForCurrentUser().Read(v.GetRoot(), v.GetKeyPath(), v.GetValueName(), out);
}
}  // namespace

TEST(RegistryValue, KeyTextSplitRules) {
    struct Case { const char* text; const char* path; const char* name; };
    // The text after the last backslash is the name. Backslashes at the start and directly before
    // the name are dropped, while the single ones inside the path stay. Without any backslash the
    // path is empty.
    const Case cases[] = {
        {"Software\\Tresora2Pro\\noteloc", "Software\\Tresora2Pro", "noteloc"},
        {"\\Software\\Tresora2Pro\\\\x", "Software\\Tresora2Pro", "x"},
        {"\\\\lone", "", "lone"},
        {"plain", "", "plain"},
        {"a\\b\\\\\\c", "a\\b", "c"},
    };
    for (const Case& c : cases) {
        CString path, name;
        CRegValueBase::SplitKeyText(c.text, path, name);
        EXPECT_EQ(path, c.path) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
    }
}

TEST(RegistryValue, MissingDwordReadsDefaultAndWritesNothingUntilAssigned) {
    CRegDWORD v(Key("v"), 1, 1);
    EXPECT_EQ((unsigned long)v, 1ul);
    SettingValue s;
    EXPECT_FALSE(Stored(v, s));
    v = 1;  // forced: written even though unchanged
    ASSERT_TRUE(Stored(v, s));
    EXPECT_EQ(s, SettingValue::Dword(1));
}

TEST(RegistryValue, ForceDecidesWhetherAnUnchangedValueIsWrittenAgain) {
    for (int force : {0, 1}) {
        CRegDWORD v(Key(force ? "forced" : "lazy"), 0, force);
        v = 5;
        // Remove it behind the object's back: only a forced object writes 5 again.
        SettingsStore::ForCurrentUser().Delete(v.GetRoot(), v.GetKeyPath(), v.GetValueName());
        // The unforced object still has 5 cached, takes this as no change and leaves the value
        // missing.
        v = 5;
        SettingValue s;
        EXPECT_EQ(Stored(v, s), force == 1) << "force " << force;
    }
}

TEST(RegistryValue, CompoundAssignmentsUseUnsigned32BitArithmetic) {
    struct Case { unsigned long start; char op; unsigned long d; unsigned long expect; };
    // Results wrap at 32 bits even where unsigned long is wider: 0x10000 * 0x10000 is 2^32 and
    // gives 0. Shift counts are taken modulo 32, so 1 << 33 shifts by 1 and gives 2, and
    // 0x80000000 >> 63 shifts by 31 and gives 1.
    const Case cases[] = {
        {7, '/', 2, 3},      {7, '%', 4, 3},         {1, '<', 33, 2},  {0x80000000ul, '>', 63, 1},
        {0, '-', 1, 0xFFFFFFFFul}, {0xFFFFFFFFul, '+', 2, 1}, {6, '&', 3, 2}, {6, '|', 1, 7},
        {6, '^', 2, 4},      {0x10000, '*', 0x10000, 0},
    };
    for (const Case& c : cases) {
        CRegDWORD v(Key("calc"), 0, 1);
        v = c.start;
        switch (c.op) {
            case '+': v += c.d; break;
            case '-': v -= c.d; break;
            case '*': v *= c.d; break;
            case '/': v /= c.d; break;
            case '%': v %= c.d; break;
            case '<': v <<= c.d; break;
            case '>': v >>= c.d; break;
            case '&': v &= c.d; break;
            case '|': v |= c.d; break;
            case '^': v ^= c.d; break;
        }
        EXPECT_EQ((unsigned long)v, c.expect) << c.start << c.op << c.d;
        SettingValue s;
        ASSERT_TRUE(Stored(v, s));
        EXPECT_EQ(s.dword, c.expect);
    }
}

TEST(RegistryValue, ValueOfTheWrongTypeReadsAsDefault) {
    // Both objects name the same stored value, so each assignment changes its type for the other
    // one.
    CRegDWORD n(Key("n"), 42, 1);
    CRegString t(Key("n"), "fallback", 1);
    t = "not a number";
    EXPECT_EQ((unsigned long)n, 42ul);
    n = 3;
    EXPECT_EQ(t.read(), "fallback");
}

TEST(RegistryValue, StringsOfAnyLengthRoundTrip) {
    CRegString s(Key("s"), "-", 1);
    EXPECT_EQ(s.read(), "-");
    const std::string longPath = "/home/user/" + std::string(600, 'd') + "/notes";
    s = longPath;
    CRegString other(Key("s"), "-", 1);
    EXPECT_EQ(other.read(), longPath);
    s = "abc";
    EXPECT_EQ(other.read(), "abc");
}

TEST(RegistryValue, StringStoredWithATerminatingZeroReadsAsItsText) {
    CRegString s(Key("z"), "-", 1);
    // The explicit length of 4 keeps the zero byte in the stored string; a plain literal would end
    // before it.
    SettingsStore::ForCurrentUser().Write(s.GetRoot(), s.GetKeyPath(), s.GetValueName(),
                                          SettingValue::String(std::string("abc\0", 4)));
    EXPECT_EQ(s.read(), "abc");
}

TEST(RegistryValue, AForcedObjectSeesAnotherWritersChange) {
    CRegDWORD mine(Key("seen"), 0, 1);
    CRegDWORD theirs(Key("seen"), 0, 1);
    theirs = 9;
    EXPECT_EQ((unsigned long)mine, 9ul);
    // Filled with 9 during construction, since the store already holds 10 by the time of its first
    // read.
    CRegDWORD cached(Key("seen"), 0, 0);
    theirs = 10;
    EXPECT_EQ((unsigned long)cached, 9ul) << "an unforced object answers from its cache";
}

namespace {
// Runs as the unprivileged user. Each return code names the check that failed, and 0 means all
// passed. The keys are written out in full so that they match the ones the parent test stores.
int FailedWriteKeepsCache(void*) {
    CRegDWORD v("Software\\Tresora2Pro\\ro\\v", 0, 1);
    if ((unsigned long)v != 3) return 10;
    v = 4;
    if (v.LastWriteSucceeded()) return 11;
    // The forced read goes to the store, which still has 3; an unforced one keeps 3 too.
    CRegDWORD lazy("Software\\Tresora2Pro\\ro\\v", 0, 0);
    // The failed write must not put 8 into the cache, or this unforced object would report a value
    // that was never stored.
    lazy = 8;
    if ((unsigned long)lazy != 3) return 12;
    CRegString s("Software\\Tresora2Pro\\ro\\s", "-", 0);
    s = "new";
    if (s.LastWriteSucceeded() || s.read() != "old") return 13;
    return 0;
}
}  // namespace

TEST(RegistryValue, AFailedWriteIsReportedAndLeavesTheCachedValue) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    CRegDWORD v("Software\\Tresora2Pro\\ro\\v", 0, 1);
    // The values 3 and "old" have to be stored before the permissions change and the child starts,
    // because the child expects to read exactly these.
    v = 3;
    CRegString s("Software\\Tresora2Pro\\ro\\s", "-", 1);
    s = "old";
    std::string folder = SettingsStore::ForCurrentUser().FilePath();
    folder = folder.substr(0, folder.rfind('/'));
    // Let the unprivileged child read the store it cannot write.
    for (std::string p = folder; p.size() > TestSupport::TestRoot().size(); p = p.substr(0, p.rfind('/')))
        chmod(p.c_str(), 0755);
    // The loop stops above the test root, so the root folder itself is opened here. Every folder
    // on the way needs search permission before the child can reach the file.
    chmod(TestSupport::TestRoot().c_str(), 0755);
    chmod(SettingsStore::ForCurrentUser().FilePath().c_str(), 0644);
    int rc = TestSupport::RunAsUnprivileged(FailedWriteKeepsCache, nullptr);
    // Returns the folder and the file to owner-only access before the result is checked.
    chmod(folder.c_str(), 0700);
    chmod(SettingsStore::ForCurrentUser().FilePath().c_str(), 0600);
    EXPECT_EQ(rc, 0);
}

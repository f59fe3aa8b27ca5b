// The credential cache. Every heap block freed in this executable is checked, while a check is
// on, for the clear password: a clear copy that the cache made and dropped without wiping it
// shows up there.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "core/protect/CredentialCache.h"
#include "platform/RuntimeFolder.h"

namespace {
std::atomic<bool> g_watching{false};
const char* g_secret = nullptr;
size_t g_secretLength = 0;
std::atomic<int> g_clearCopiesFreed{0};

// Turns the check on for its lifetime.
class FreedMemoryWatch {
public:
    explicit FreedMemoryWatch(const std::string& secret) {
        g_secret = secret.data();
        g_secretLength = secret.size();
        g_clearCopiesFreed = 0;
        g_watching = true;
    }
    ~FreedMemoryWatch() { g_watching = false; }
    int ClearCopiesFreed() const { return g_clearCopiesFreed; }
};
}  // namespace

void* operator new(size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
namespace {
void Release(void* p) noexcept {
    if (p && g_watching && memmem(p, malloc_usable_size(p), g_secret, g_secretLength))
        ++g_clearCopiesFreed;
    std::free(p);
}
}  // namespace
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }

namespace {

using Tresora::Security::CredentialCache;

// Long enough that no string keeps it inside its own object.
const std::string kPassword = "correct horse battery staple 42";

bool Contains(const void* p, size_t n, const std::string& s) {
    return memmem(p, n, s.data(), s.size()) != nullptr;
}

TEST(CredentialCache, NewCacheHoldsNothing) {
    CredentialCache cache;
    EXPECT_FALSE(cache.HasPassword());
    EXPECT_EQ(cache.GetPassword().View(), "");
    EXPECT_EQ(cache.GetHint(), "");
    EXPECT_TRUE(cache.AlwaysPrefill());
    EXPECT_FALSE(CredentialCache(false).AlwaysPrefill());
}

TEST(CredentialCache, SetGetReplaceAndEmptyPassword) {
    CredentialCache cache;
    cache.Set("first password", "first hint");
    EXPECT_TRUE(cache.HasPassword());
    EXPECT_EQ(cache.GetPassword().View(), "first password");
    EXPECT_EQ(cache.GetPassword().View(), "first password");  // opened again at every call
    cache.Set("second password", "second hint");
    EXPECT_EQ(cache.GetPassword().View(), "second password");
    EXPECT_EQ(cache.GetHint(), "second hint");
    cache.Set("", "empty");
    EXPECT_TRUE(cache.HasPassword());
    EXPECT_EQ(cache.GetPassword().View(), "");
}

TEST(CredentialCache, ClearForgetsEverything) {
    CredentialCache cache;
    cache.Set(kPassword, "the hint");
    cache.Clear();
    EXPECT_FALSE(cache.HasPassword());
    EXPECT_EQ(cache.GetPassword().View(), "");
    EXPECT_EQ(cache.GetHint(), "");
    cache.Clear();  // twice, then destroyed: nothing is released twice
}

TEST(CredentialCache, NoClearPasswordLeftBehind) {
    auto cache = std::make_unique<CredentialCache>();
    {
        FreedMemoryWatch watch(kPassword);
        cache->Set(kPassword, "hint");
        EXPECT_FALSE(Contains(cache.get(), sizeof *cache, kPassword));
        for (int i = 0; i < 3; ++i) {
            Tresora::Platform::Secret clear = cache->GetPassword();  // wipes itself when dropped
            EXPECT_TRUE(clear.Equals(kPassword));
        }
        cache->Set("another password of some length", "hint");  // replaces the blob
        cache->Set(kPassword, "hint");
        cache->Clear();
        EXPECT_FALSE(Contains(cache.get(), sizeof *cache, kPassword));
        cache.reset();
        EXPECT_EQ(watch.ClearCopiesFreed(), 0);
    }
}

// The watch itself notices a clear copy dropped without wiping.
TEST(CredentialCache, TheWatchSeesAnUnwipedCopy) {
    FreedMemoryWatch watch(kPassword);
    auto* copy = new std::string(kPassword);
    asm volatile("" : : "r"(copy->data()) : "memory");
    delete copy;
    EXPECT_EQ(watch.ClearCopiesFreed(), 1);
}

TEST(CredentialCache, ProtectionFailureKeepsNoPassword) {
    CredentialCache cache;
    cache.Set("kept", "h1");
    std::string key = Tresora::Platform::PrivateRuntimePath(Tresora::Security::DataProtectionKeyName);
    ASSERT_EQ(chmod(key.c_str(), 0644), 0);  // the key is refused from now on
    cache.Set("not kept", "h2");
    EXPECT_FALSE(cache.HasPassword());
    EXPECT_EQ(cache.GetPassword().View(), "");
    EXPECT_EQ(cache.GetHint(), "h2");
}

TEST(CredentialCache, PasswordUnderAnotherKeyReadsEmpty) {
    CredentialCache cache;
    cache.Set("old key", "h");
    std::filesystem::remove(
        Tresora::Platform::PrivateRuntimePath(Tresora::Security::DataProtectionKeyName));
    EXPECT_TRUE(cache.HasPassword());
    EXPECT_EQ(cache.GetPassword().View(), "");
}

}  // namespace

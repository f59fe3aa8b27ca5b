#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/ScopeGuard.h"

using Tresora::Platform::ScopeGuard;

namespace {

// Appends "work" then, on the way out, "cleanup"; throws after the work when asked.
void GuardedWork(std::string& log, bool fail) {
    const ScopeGuard cleanup([&log] { log += "cleanup;"; });
    log += "work;";
    if (fail) throw std::runtime_error("failed");
    log += "done;";
}

}  // namespace

TEST(ScopeGuard, CleansUpOnceOnReturnAndOnException) {
    std::string log;
    GuardedWork(log, false);
    EXPECT_EQ(log, "work;done;cleanup;");

    log.clear();
    EXPECT_THROW(GuardedWork(log, true), std::runtime_error);
    EXPECT_EQ(log, "work;cleanup;") << "the cleanup runs while the exception leaves the scope";
}

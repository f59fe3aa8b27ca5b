// The fixture that puts the process-wide hooks back: whatever a test installs is gone after it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/core/shred/ShredTestSupport.h"
#include "tests/support/RestoredHooks.h"

namespace {

using Tresora::Platform::PromptAnswer;

TEST(RestoredHooks, PutsBackEveryHookATestInstalled) {
    // What was in force before the test: recognisable hooks of its own.
    int outerPumps = 0;
    auto pumpBefore = Tresora::SetMessagePump([&] { ++outerPumps; });
    ShredTest::CapturedErrors outerErrors;
    auto outerPrompt = std::make_shared<Tresora::Platform::ScriptedPrompt>(PromptAnswer::Retry);
    Tresora::Platform::ScopedPrompt promptScope(outerPrompt);

    int innerPumps = 0;
    int innerErrors = 0;
    {
        std::optional<TestSupport::RestoredHooks> hooks(std::in_place);
        // The test starts with what was in force.
        Tresora::PumpWaitingMessages();
        EXPECT_EQ(outerPumps, 1);
        // and replaces everything.
        Tresora::SetMessagePump([&] { ++innerPumps; });
        CSecureDelete::SetErrorSink([&](const CString&) { ++innerErrors; });
        Tresora::Platform::SetPrompt(std::make_shared<Tresora::Platform::ScriptedPrompt>(PromptAnswer::No));
        CSelfExtractor::SetStubProvider([](int) { return std::span<const unsigned char>(); });
        Tresora::PumpWaitingMessages();
        CSecureDelete::ReportError("inside", "/x");
        EXPECT_EQ(Tresora::Platform::ShowPrompt("q", "t"), PromptAnswer::No);
        hooks.reset();
    }
    EXPECT_EQ(innerPumps, 1);
    EXPECT_EQ(innerErrors, 1);

    Tresora::PumpWaitingMessages();
    EXPECT_EQ(outerPumps, 2);
    CSecureDelete::ReportError("outside", "/y");
    EXPECT_TRUE(outerErrors.AnyMentions("outside"));
    EXPECT_FALSE(outerErrors.AnyMentions("inside"));
    EXPECT_EQ(innerErrors, 1);
    EXPECT_EQ(Tresora::Platform::ShowPrompt("q", "t"), PromptAnswer::Retry);
    // No stub provider: a self-extractor cannot be made.
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "a", "a");
    CSelfExtractor sfx;
    ASSERT_TRUE(sfx.AddFile(dir / "a", "a"));
    EXPECT_EQ(sfx.Create(1, dir / "out", ""), SfxStubMissing);
    Tresora::SetMessagePump(pumpBefore);
}

}  // namespace

#pragma once
// Every process-wide replaceable hook of the core, put back as it was when a test ends: the
// message pump, the shredder's error sink, the prompt and the self-extractor's stub provider.
// Derive a test from HooksRestored (or keep a RestoredHooks in scope) whenever it installs one.
// Needs tresora_core.
#include <gtest/gtest.h>

#include <memory>

#include "core/progress/PumpWaitingMessages.h"
#include "core/sfx/SelfExtractor.h"
#include "core/shred/CSecureDelete.h"
#include "platform/Prompt.h"

namespace TestSupport {

class RestoredHooks {
public:
    // Notes what is in force; the test starts with it unchanged.
    RestoredHooks()
        : m_pump(Tresora::SetMessagePump({})),
          m_sink(CSecureDelete::SetErrorSink({})),
          m_prompt(Tresora::Platform::SetPrompt(nullptr)) {
        Tresora::SetMessagePump(m_pump);
        CSecureDelete::SetErrorSink(m_sink);
        Tresora::Platform::SetPrompt(m_prompt);
    }
    // The stub provider cannot be read back: it goes back to none, as no test executable
    // installs one for all its tests.
    ~RestoredHooks() {
        Tresora::SetMessagePump(m_pump);
        CSecureDelete::SetErrorSink(m_sink);
        Tresora::Platform::SetPrompt(m_prompt);
        CSelfExtractor::SetStubProvider(nullptr);
    }
    RestoredHooks(const RestoredHooks&) = delete;
    RestoredHooks& operator=(const RestoredHooks&) = delete;

private:
    Tresora::MessagePump m_pump;
    CSecureDelete::ErrorSink m_sink;
    std::shared_ptr<Tresora::Platform::Prompt> m_prompt;
};

class HooksRestored : public ::testing::Test {
private:
    RestoredHooks m_hooks;
};

}  // namespace TestSupport

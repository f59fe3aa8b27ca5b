/*
 * Registers a callback that serves the stub bytes linked into this program as a view, without
 * copying them.
 */
#include "extractor/ExtractorStub.h"

#include "core/sfx/SelfExtractor.h"

extern "C" const unsigned char tresora_extractor_stub_begin[];
// Address just past the last byte; only its distance from begin matters.
extern "C" const unsigned char tresora_extractor_stub_end[];

void InstallExtractorStub() {
    CSelfExtractor::SetStubProvider([](int resourceId) -> std::span<const unsigned char> {
        if (resourceId != SfxStubResourceId) return {};
        return {tresora_extractor_stub_begin,
                size_t(tresora_extractor_stub_end - tresora_extractor_stub_begin)};
    });
}

#pragma once
// The Extractor program built into the programs that write self-extracting files.

// Makes the built-in Extractor the stub that CSelfExtractor::Create writes (resource 326).
void InstallExtractorStub();

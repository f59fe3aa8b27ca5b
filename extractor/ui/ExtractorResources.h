#pragma once
// The Extractor's own pictures, built into the program.
#include <string_view>

// The bytes of the embedded file with that name; empty when there is none.
std::string_view FindExtractorResource(std::string_view name);

#pragma once
// The random password generator's rules: its character classes, the length field, one
// generation, and when OK may take the field's text.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/CString.h"
#include "platform/WipedBytes.h"

namespace Tresora::UI {

// The classes in the order of their check boxes.
enum GeneratorClass { ClassUpper, ClassLower, ClassNumbers, ClassSymbols, kGeneratorClassCount };

struct GeneratorClassInfo {
    int controlId;         // the check box
    const char* label;     // its text
    std::string_view characters;
    bool checkedAtStart;
};
const GeneratorClassInfo& GeneratorClassOf(int cls);

// A uniformly chosen value below bound (bound > 0).
using RandomSource = std::function<uint32_t(uint32_t bound)>;

inline constexpr const char* kInvalidPassword = "Invalid password";
inline constexpr const char* kNoClassMessage =
    "You must select at least one of Uppercase, Lowercase, Number or Symbol";
inline constexpr int kGeneratorDefaultLength = 12;
inline constexpr int kGeneratorMaxLength = 100;

// The length field read as a decimal number; text that is not one reads as 0.
int ParseGeneratorLength(std::string_view text);

struct GenerationResult {
    bool ok = false;
    Platform::WipedText text;       // the password, or "Invalid password"
    const char* message = nullptr;  // the warning when !ok
};

// Builds a password of length characters from the selected classes: for each character a
// class is drawn (no draw when one is selected), then a character of it. The source defaults
// to the kernel's random source.
GenerationResult GeneratePassword(int length, const bool selected[kGeneratorClassCount],
                                  const RandomSource& source = RandomSource());

// OK takes the field's text when it has at least 6 characters and is not the failure text
// left by a failed generation.
bool GeneratorCanAccept(std::string_view fieldText, bool lastGenerationFailed);

// How long a copied password may stay on the clipboard before it is cleared.
inline constexpr int kClipboardClearSeconds = 30;

}  // namespace Tresora::UI

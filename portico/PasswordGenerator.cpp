/*
 * Builds random passwords from the selected character classes and decides whether the field's text
 * may be accepted. ParseGeneratorLength turns unusable input into 0, which GeneratePassword
 * refuses as too short; a refused generation carries a failure text that GeneratorCanAccept
 * recognises.
 */
#include "portico/PasswordGenerator.h"

#include <charconv>

#include "platform/Random.h"
#include "portico/PasswordChecks.h"

namespace Tresora::UI {

const GeneratorClassInfo& GeneratorClassOf(int cls) {
    static const GeneratorClassInfo classes[kGeneratorClassCount] = {
        {1001, "Upper case (A-Z)", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
        {1002, "Lower case (a-z)", "abcdefghijklmnopqrstuvwxyz", true},
        {1003, "Numbers( 0-9)", "0123456789", true},
        {1004, "Symbols(!\xc2\xa3%^&)", "!%^&()*+,-./", false},
    };
    // The index is not checked: cls must lie from 0 to kGeneratorClassCount - 1.
    return classes[cls];
}

int ParseGeneratorLength(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: 12a, -3 and a number too big for int all give 0.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return 0;
    return value;
}

GenerationResult GeneratePassword(int length, const bool selected[kGeneratorClassCount],
                                  const RandomSource& source) {
    GenerationResult result;
    result.text = kInvalidPassword;
    if (length < 6) {
        result.message = kPasswordTooShortMessage;
        return result;
    }
    int chosen[kGeneratorClassCount];
    int count = 0;
    for (int c = 0; c < kGeneratorClassCount; ++c)
        if (selected[c]) chosen[count++] = c;
    if (count == 0) {
        result.message = kNoClassMessage;
        return result;
    }
    auto draw = [&](uint32_t bound) {
        return source ? source(bound) : Tresora::Platform::RandomBelow(bound);
    };
    CString text;
    text.reserve(size_t(length));
    for (int i = 0; i < length; ++i) {
        // With a uniform source each selected class gets an equal share, whatever its size: with
        // upper case and numbers, a given digit has a chance of 1 in 20 and a given letter 1 in
        // 52. The remainder keeps the index in range for any value a supplied source returns.
        const int cls = count == 1 ? chosen[0] : chosen[draw(uint32_t(count)) % uint32_t(count)];
        std::string_view set = GeneratorClassOf(cls).characters;
        text += set[draw(uint32_t(set.size())) % set.size()];
    }
    result.ok = true;
    result.text = std::move(text);
    return result;
}

bool GeneratorCanAccept(std::string_view fieldText, bool lastGenerationFailed) {
    // The failure text has 16 characters and would pass the length test below.
    if (lastGenerationFailed && fieldText == kInvalidPassword) return false;
    return Utf8Length(fieldText) >= 6;
}

}  // namespace Tresora::UI

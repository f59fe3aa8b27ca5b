#pragma once
// One secure note: a titled text in one of eleven categories, its details as plain text and
// as rich text. Notes are shared between the store's lists and the dialogs; the texts are
// wiped when the last holder lets the note go.
#include <cstdint>
#include <memory>

#include "platform/CString.h"
#include "platform/WipedBytes.h"

namespace Tresora {

class SecureNote {
public:
    static constexpr int32_t kNoCategory = 4;
    static constexpr int32_t kCategoryCount = 11;

    // A random id (it may be negative), category 4, empty texts.
    SecureNote();
    SecureNote(int32_t id, const CString& title, int32_t category, const CString& details,
               const CString& detailsRTF);
    SecureNote(const SecureNote&) = default;
    SecureNote& operator=(const SecureNote&) = default;

    int32_t id = 0;
    Platform::WipedText title;
    int32_t category = kNoCategory;
    Platform::WipedText details;     // plain text, lines end in "\n"
    Platform::WipedText detailsRTF;  // rich text, or empty
};

using SecureNotePtr = std::shared_ptr<SecureNote>;

}  // namespace Tresora

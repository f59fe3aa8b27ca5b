/*
 * Builds a secure note, either empty under a random 32-bit id or from given values, taken as they
 * are, category included.
 */
#include "app/notes/SecureNote.h"

#include "core/crypto/InitVector.h"

namespace Tresora {

SecureNote::SecureNote() : id(int32_t(Security::GenerateRandomNumber())) {}

SecureNote::SecureNote(int32_t id_, const CString& title_, int32_t category_,
                       const CString& details_, const CString& detailsRTF_)
    : id(id_), title(title_), category(category_), details(details_), detailsRTF(detailsRTF_) {}

}  // namespace Tresora

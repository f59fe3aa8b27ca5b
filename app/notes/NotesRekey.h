#pragma once
// A change of the secure notes' password that a crash cannot split from the change of the
// account file. The notes under the new password are first written beside the store, under
// NotesRekeyFileName; the store keeps opening with the old password until the account file
// holds the new one, and only then do they replace it. Whoever reads the store next settles a
// change left half done: the file that opens with the password of the logon is the store.
// Nothing here knows who runs the change; the store and the change of password call it.
#include <functional>

#include "platform/CString.h"

namespace Tresora::NotesRekey {

inline constexpr const char* NotesRekeyFileName = "T2_SecureNotes.t2n.rekey.t2p";

// The file beside storePath that holds the notes under the new password while a change runs.
CString PendingPath(const CString& storePath);

// The account took the new password: the pending file replaces the store, the folder synced.
// True when it did, or when there is no pending file. A failure leaves it for Settle.
bool Adopt(const CString& storePath);
// The change did not happen: the pending file is removed. True when none remains.
bool Abandon(const CString& storePath);

enum class Settled { Nothing, Adopted, Abandoned };
// Settles a change left by a crash, before the store is read for the logon's password.
// storeOpens: the store opens with that password; then a pending file is a change that never
// reached the account file and goes. Otherwise a pending file that opens (pendingOpens is asked
// with its path) is a change the account file took, and replaces the store. A pending file
// that opens with neither is left alone.
Settled Settle(const CString& storePath, bool storeOpens,
               const std::function<bool(const CString& pendingPath)>& pendingOpens);

}  // namespace Tresora::NotesRekey

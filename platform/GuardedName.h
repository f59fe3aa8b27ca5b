#pragma once
// Acting on a name only while it holds the file it is meant to. A look at a name followed by
// an act on it leaves a window in which another program's save can land; here the act comes
// first and the look after it: the name is moved aside (or swapped with the new file) in one
// step, what came out is looked at, and whatever is not the file meant goes back under a name
// the user sees. Both names are in one folder.
#include <sys/stat.h>

#include <functional>

#include "platform/CString.h"

namespace Tresora::Platform {

// Asked about the file that came out of a name: true when it is the one meant.
using NameCheck = std::function<bool(const struct stat& found)>;

// A check that accepts only the file of this device and inode.
NameCheck IsFile(dev_t device, ino_t inode);

// Deletes path while it holds the file check accepts: the name is first moved to a fresh
// hidden name of the shape of a staged output (".<16 hexadecimal digits>.tmp", which a later
// run removes should this one be killed between the two steps), the file there is looked at,
// and only an accepted file is deleted; another goes back. 0 when deleted; ESTALE when path
// held another file (left under path, or beside it when path was taken again meanwhile);
// otherwise an errno value (nothing was deleted).
int RemoveIfAccepted(const CString& path, const NameCheck& check);

// Puts the file at from in place of the file at path in one step (renameat2 with
// RENAME_EXCHANGE) while that is a file check accepts, and deletes the file that came out.
// Another file that came out is swapped back: path holds what it held, and from the new file
// (or nothing, should a second save have taken its place). 0 when replaced, ESTALE when path
// held another file (or none), otherwise an errno value. Where the file system cannot swap,
// the look comes first and the rename over it after.
int ReplaceIfAccepted(const CString& from, const CString& path, const NameCheck& check);

// Moves from to name (in the same folder) without replacing anything: when name is taken,
// to "name~1", "name~2"... up to 99. 0, or an errno value.
int MoveBackBeside(const CString& from, const CString& name);

}  // namespace Tresora::Platform

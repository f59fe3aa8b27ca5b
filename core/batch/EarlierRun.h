#pragma once
// What a run killed between making an output durable and removing its source leaves behind:
// both, the output holding exactly what the source holds. The next run recognises such a pair
// and only removes the source, instead of making a second output beside the first
// ("f.dat_1.t2p" beside "f.dat.t2p"). Only files up to DurableBatch::kMaxBytes are compared;
// the plain bytes pass through memory only and are wiped.
#include <sys/stat.h>

#include "platform/CString.h"

namespace Tresora::Batch::EarlierRun {

// Encryption: true when "<path>.t2p" opens with password and holds exactly what path holds.
// output receives the encrypted file's path, read the plaintext's status when it was read
// (what it must still be when it is shredded).
bool Encrypted(const CString& path, const CString& password, CString& output, struct stat& read);

// Decryption: true when the plaintext that the encrypted file at path holds already stands
// beside it under its stored name, byte for byte. output receives that plaintext's path, read
// the encrypted file's status when it was read.
bool Decrypted(const CString& path, const CString& password, CString& output, struct stat& read);

}  // namespace Tresora::Batch::EarlierRun

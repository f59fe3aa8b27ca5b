/*
 * Maps the result codes of file operations to the English text shown to the user, as one switch
 * without any state.
 */
#include "core/util/TresoraResult.h"

namespace Tresora::Utils {

CString CTresoraResult::getStringResult(int32_t code) {
    switch (code) {
        // Codes above zero are warnings, so a test for failure has to be "below zero" and not
        // "other than zero".
        case 8: return "File read only";
        case 1: return "Empty Input";
        case 0: return "OK";
        case -1: return "File read error";
        case -3: return "File already encrypted";
        case -4: return "File not encrypted";
        case -5: return "Password incorrect ";
        case -6: return "File empty";
        case -7: return "System file";
        case -8: return "File already exists";
        case -10: return "File does not exists";
        case -12: return "Destination device is read only";
        // The part in angle brackets is returned as it stands; no file name is filled in here.
        case -14: return "File already exists and has been renamed to <filename>_(number).extension";
        case -15: return "Failed to encrypt file.";
        case -16: return "Failed to decrypt file.";
        case -17: return "Access Denied. You do not have write access for this directory ";
        case -19: return "Hard disk is full";
        case -20: return "File locked by other process";
        case -21:
            // The literals are joined with nothing between them, so the space at the end of the
            // first one keeps the words apart.
            return "File was encrypted with a newer version of Tresora 2 Professional. Please use the "
                   "latest version of Tresora 2 Professional";
        case -23: return "Could not destory file";
        case -24: return "Could not destory folder";
        case -25:
            return "There has been a problem whilst encrypting your file. To prevent your original file "
                   "from being corrupted your last changes have not been saved.";
        case -26: return "Failed to decrypt file, Header could not be removed";
        case -27: return "Could not move file to your USB Drive";
        case -28:
            return "Failed to decrypt file. Filepath too long, try renaming or moving the file then try "
                   "again. ";
        case -29: return "Failed to decrypt file. Decrypted contents corrupted";
        // The numbering has gaps, -2 and -9 among them. An empty text means that the code has no
        // message, not that the operation succeeded: success gives "OK".
        default: return CString();
    }
}

}  // namespace Tresora::Utils

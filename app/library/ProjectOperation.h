#pragma once
// The kinds of batch operation that the library view runs on the listed files, and what one
// run is given.
#include <vector>

#include "platform/CString.h"
#include "core/model/PasswordChange.h"

namespace Tresora::UI {

enum ProjectOperation {
    OpEncrypt = 0,
    OpDecrypt = 1,
    OpSelfExtractor = 2,
    OpTest = 3,
    OpZip = 4,
    OpChangePassword = 5,
    OpEmail = 6,
    OpShred = 7,
    OpEncryptToFolder = 8,
    OpDecryptToFolder = 9,
    OpChangeMasterPassword = 10,
    OpChangeMasterAndFiles = 11,
};

// The word that completes "Please select the files you would like to %s": "encrypt",
// "permanently destroy " (with its blank) ...; "process" for every kind without one.
CString OperationWord(int kind);

// One listed file as an operation sees it, taken when the run starts.
struct LibraryItem {
    CString path;       // full path
    CString fileName;   // after the last '/'
    CString folder;     // before the last '/'
    CString name;       // the library name (relative path)
    CString folderKey;  // the library folder it is filed under
};

// One run of a processor.
struct OperationRequest {
    int kind = OpEncrypt;
    bool selectedOnly = true;
    CString destination;      // kinds 8, 9
    bool sendTo = false;      // kinds 8, 9
    bool attachment = false;  // kind 6
    int mode = eChangeSelectedFiles;  // kinds 5, 10, 11
    // The selected rows (or every row when not selectedOnly), in list order.
    std::vector<LibraryItem> items;
};

}  // namespace Tresora::UI

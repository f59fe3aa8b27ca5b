// T2Cleaner <list file>
//
// Shreds every file that a shred-session list file names (one full path per line). The list
// file must be one of the suite's own, in the per-user state folder. When every listed file is
// gone the session is dropped from the shred-session register and the list file deleted;
// otherwise both stay, and the main program finishes the session when it next loads its
// library.
//
// Exit status: 0 all files gone, 1 some file could not be shredded, 2 the list file was
// refused or could not be read.
#include <stdio.h>

#include "platform/CString.h"
#include "core/shred/ShredSessionList.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: T2Cleaner <shred-session list file>\n", stderr);
        return 2;
    }
    const CString listFile = argv[1];
    std::vector<CString> listed;
    if (!ShredSessionList::ReadListFile(listFile, listed)) {
        fprintf(stderr, "T2Cleaner: %s is not a shred-session list file of this user.\n",
                listFile.c_str());
        return 2;
    }
    return ShredSessionList::FinishSession(listFile) ? 0 : 1;
}

/*
 * Holds the launcher's manual as one constant ManualPage: what the program is for, how it is
 * called, its exit codes and the files it uses while it works. LauncherManual builds the page on
 * the first call and hands out the same object afterwards. It computes nothing, so the wording has
 * to be kept in line by hand with what the launcher does.
 */
#include "launcher/LauncherManual.h"

namespace Tresora::Launcher {

const ManualPage& LauncherManual() {
    // A function-local static: built once, on first use, and alive until the program ends, so
    // callers may keep the reference. The values are matched by position, which is why the empty
    // pair of braces between the examples and the exit codes must stay; without it the exit codes
    // would land in the field before.
    static const ManualPage page = {
        "T2Launcher",
        "edit one encrypted file of Tresora 2 Professional",
        {"T2Launcher FILE.t2p < password", "T2Launcher --help"},
        {"T2Launcher decrypts FILE.t2p into a private work copy, opens the copy with the "
         "program set for its type, and encrypts it again with the same password once the "
         "editing is over; then the copy is shredded. The main program, Tresora2Pro, starts it "
         "to edit a file; it asks nothing itself.",
         "The password comes on standard input, read to its end and taken as it stands (no "
         "line end is removed); it is never taken from the command line. With no file, or "
         "with standard input on a terminal, T2Launcher does nothing.",
         "Linux does not say when an editor is done with a file: the session follows the "
         "program it started, what holds the file and what happens to it. Its small window "
         "shows the copy and the decryption, hides a second after the editor starts, and comes "
         "back with \"Finish editing\" only when the session cannot tell that the editor is "
         "done. Edits the editor never saved to the file are lost."},
        {
            {"--help", "", "show this help", "Also -h.", ""},
        },
        {
            {"Edit a file with a password kept in a file readable only by its owner:",
             "T2Launcher ~/Documents/report.odt.t2p < ~/.secret"},
        },
        {},
        {
            {"0", "The session ended, there was nothing to do, or the help was shown."},
            {"1", "The window system could not be started."},
        },
        {
            {"$XDG_RUNTIME_DIR/Tresora2Pro/T2P*/",
             "The work copy of the decrypted file, in a folder of mode 0700; without a runtime "
             "folder ${TMPDIR:-/tmp}/Tresora2Pro-<uid>."},
            {"$XDG_RUNTIME_DIR/Tresora2Pro/documented.xml",
             "Names every work copy until it is shredded, so that a copy left by a crash is "
             "offered for recovery at the next edit."},
        },
        {"Tresora2CL(1)"},
    };
    return page;
}

}  // namespace Tresora::Launcher

/*
 * Holds the tool's manual as one static data page and renders the fixed-width help screen from it.
 * CommandLineHelpScreen takes only the options, examples and notes from the page; the synopsis,
 * description, exit statuses, file list and related pages do not appear on that screen. The screen
 * is built as one string and returned, so printing is left to the caller.
 */
#include "cltool/CommandManual.h"

#include <cstdio>

namespace Tresora {

// The page is built on the first call and the same object is returned by each later one, so
// callers may keep the reference while the program runs.
const ManualPage& CommandLineManual() {
    // The initialisers are matched to ManualPage's members by position. Most values are plain
    // strings, so two swapped ones would still compile and merely show up in the wrong place. The
    // limits given in the text are not tied to the code: the least password length of 6, for
    // example, is checked separately in CommandRunner::Validate, and both have to change together.
    static const ManualPage page = {
        "Tresora2CL",
        "encrypt, decrypt or shred files and folders with a password",
        {"Tresora2CL [-p\"password\"] -e [-hint\"hint\"] [-otrue] [-log:false] "
         "-file\"path\" | -folder\"path\"",
         "Tresora2CL [-p\"password\"] -d [-log:false] -file\"path\" | -folder\"path\"",
         "Tresora2CL -s [-log:false] -file\"path\" | -folder\"path\"",
         "Tresora2CL --help | -h | --version"},
        {"Tresora2CL encrypts files in place with a password: each file becomes an encrypted "
         "file with the extension \".t2p\" that carries its password hint, its original name "
         "and size. It decrypts such files again, or shreds files (overwrites them, renames "
         "them to a meaningless name and deletes them). A folder is processed with all it "
         "holds; inside a folder no link is followed.",
         "Files are done in durable batches: the outputs of a batch reach the disk before their "
         "sources are removed. Without -p the password is asked for on a terminal (twice when "
         "encrypting), or read as one line from standard input when that is a pipe or a file. "
         "On a terminal a live line on standard error shows how far the run is. A summary "
         "follows the run, and each file's result is logged.",
         "Ctrl-C, SIGTERM or SIGHUP stop the run between files: the batch in hand is undone, "
         "the files done so far are told, and the program ends by that signal. A run killed "
         "outright is finished by the next one, without second copies."},
        {
            {"-p", "Your password", "Password must be at least 6 chars",
             "Without it the password is asked for, or read from standard input. The password "
             "is wiped from the process's arguments at once.",
             "required", "-p\"password\""},
            {"-e", "none", "encrypt files or folders", "", "required", "-e"},
            {"-d", "none", "decrypt files or folders", "", "required", "-d"},
            {"-s", "none", "shred files or folders", "", "required", "-s"},
            {"-file", "Path to file", "Process single file", "", "required", "-file\"path\""},
            {"-folder", "Path to folder", "Process folder contents", "", "required", "-folder\"path\""},
            {"-hint", "Password hint", "A hint",
             "Stored in clear in each encrypted file.", "optional", "-hint\"hint\""},
            {"-o", "none", "Obfuscate filenames",
             "Each encrypted file gets a meaningless name; its original name is kept inside "
             "it. Only -otrue turns it on.",
             "optional", "-otrue"},
            {"-r", "none", "Process read only files",
             "Accepted for older scripts; it changes nothing.", "optional", "-r"},
            {"-log", "true or false", "log results to file",
             "Turns the log off; without it each run is logged.", "optional", "-log:false"},
        },
        {
            {"Encrypting the entire contents of a folder:",
             "Tresora2CL -p\"password\" -e -hint\"a hint\"-folder\"/home/user/test\""},
            {"Encrypting a single file:",
             "Tresora2CL -p\"password\" -e -hint\"a hint\"-file\"/home/user/test/myFile.exe\""},
            {"Decrypting the entire contents of a folder:",
             "Tresora2CL -p\"password\" -d \"-folder\"/home/user/test\""},
            {"Shredding the entire contents of a folder:",
             "Tresora2CL -s \"-folder\"/home/user/test\""},
        },
        {"Note: there are no spaces between command and argument.",
         "i.e. Correct: -p\"password\" Incorrect -p  \"password\""},
        {
            {"0", "Every file was done, or the help screen or the version was shown."},
            {"1", "A file or folder failed."},
            {"2", "The arguments or their values were refused, or no password was given."},
            {"128+n", "The run was stopped by signal n (SIGINT, SIGTERM or SIGHUP) once the "
                      "files so far were told."},
        },
        {
            {"$XDG_STATE_HOME/tresora2pro/Tresora.log",
             "The log of every run, appended to (default ~/.local/state); folder 0700, file "
             "0600."},
            {"$XDG_CONFIG_HOME/tresora2pro/settings",
             "The suite's settings, among them the cipher and the number of shred passes "
             "(default ~/.config)."},
        },
        {"T2Launcher(1)", "TresoraExplorer(1)"},
    };
    return page;
}

CString CommandLineHelpScreen() {
    const ManualPage& page = CommandLineManual();
    const CString stars(73, '*');
    const CString rule(73, '_');
    CString out = "\n\n" + stars + "\n";
    char line[160];
    // The title line must be as wide as the star lines: 1 star, 20 blanks, the 30 characters of
    // kCommandLineVersion, 21 blanks and 1 star make 73. A version text of another length needs
    // new paddings.
    std::snprintf(line, sizeof line, "*%*s%s%*s*\n", 20, "", kCommandLineVersion, 21, "");
    out += line;
    out += "*" + CString(71, ' ') + "*\n" + stars + "\n\n\n";
    // Each call overwrites the shared line buffer, so the row is appended to the screen at once.
    auto row = [&](const CString& a, const CString& b, const CString& c, const CString& d) {
        // Columns start at 0, 10, 30 and 65. The widths pad but do not cut, so a longer text
        // pushes the later columns right. A full row takes 75 characters and the newline; past 159
        // characters snprintf would cut the row and lose its newline.
        std::snprintf(line, sizeof line, "%-10s%-20s%-35s%-10s\n", a.c_str(), b.c_str(),
                      c.c_str(), d.c_str());
        out += line;
    };
    row("Command", "Argument", "Description", "Required");
    out += rule + "\n\n";
    // Options appear in the page's order, through the same lambda as the heading, which keeps them
    // aligned with it.
    for (const ManualOption& o : page.options) row(o.name, o.argument, o.summary, o.required);
    out += rule + "\n\n\n";
    out += "Examples:\n\n";
    for (const ManualExample& e : page.examples) out += e.what + "\n" + e.command + "\n\n";
    for (const CString& n : page.notes) out += n + "\n";
    return out;
}

}  // namespace Tresora

#pragma once
// A program's manual, written once: its `--help` text and its manual page (roff, section 1)
// are both made from it, so the two cannot tell different stories.
#include <vector>

#include "platform/CString.h"

namespace Tresora {

struct ManualOption {
    CString name;      // as typed: "-p", "--command"
    CString argument;  // what follows it ("Your password", "NAME"); "none" or empty for none
    CString summary;   // one short line for the help text
    CString detail;    // more for the manual page; empty when the summary says it all
    CString required;  // "required", "optional", or empty when the help does not say
    CString form;      // how the manual page shows it typed ("-p\"password\""); empty: the name
                       // and its argument after a space
};

struct ManualExample {
    CString what;     // "Encrypting a single file:"
    CString command;  // the command line as typed
};

struct ManualEntry {
    CString term;  // an exit status, a file, an environment variable
    CString text;
};

struct ManualPage {
    CString name;                       // the program: "Tresora2CL"
    CString purpose;                    // the NAME line after the dash
    std::vector<CString> synopsis;      // one line each, the program's name first
    std::vector<CString> description;   // paragraphs
    std::vector<ManualOption> options;
    std::vector<ManualExample> examples;
    std::vector<CString> notes;         // lines the help shows last, and NOTES of the page
    std::vector<ManualEntry> exitStatus;
    std::vector<ManualEntry> files;
    std::vector<CString> seeAlso;       // "Tresora2Pro(1)"
};

// The synopsis as a usage message: "usage: " before the first line, the others below it.
CString ManualUsage(const ManualPage& page);

// The help text of a program with the usual GNU layout: the usage, the purpose, each option
// with its summary, the examples and the notes.
CString ManualHelpText(const ManualPage& page);

// The manual page in roff (man(7) macros), with `source` in the footer ("Tresora 2.0.0").
// Text is escaped, so that no line of it can be read as a request.
CString ManualRoff(const ManualPage& page, const CString& source);

}  // namespace Tresora

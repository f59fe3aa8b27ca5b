/*
 * Renders one ManualPage as plain help text or as roff source. ManualHelpText starts with
 * ManualUsage and copies the fields unchanged, while ManualRoff writes the macros itself and
 * passes the page's fields through RoffText. Sections whose lists may be empty get a heading only
 * when there is something to put under it, but NAME, SYNOPSIS and DESCRIPTION are written in any
 * case.
 */
#include "core/util/ManualPage.h"

#include <algorithm>

namespace Tresora {

namespace {

// Text for a roff body line: a backslash and a minus sign are written as roff's own, and a
// line that would start with a control character ('.' or '\'') is guarded.
CString RoffText(std::string_view text) {
    CString out;
    bool lineStart = true;
    for (char c : text) {
        // "\&" prints nothing but takes the first place on the line, so ".profile" is set as text
        // and not read as a macro call.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        lineStart = c == '\n';
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    return out;
}

// An explicit form is shown whole in bold; otherwise the name is bold and the argument italic. The
// result has to stay on one line, since .TP takes just the next line as its tag.
CString OptionHeading(const ManualOption& o) {
    if (!o.form.empty()) return "\\fB" + RoffText(o.form) + "\\fR";
    CString out = "\\fB" + RoffText(o.name) + "\\fR";
    if (!o.argument.empty() && o.argument != "none") out += " \\fI" + RoffText(o.argument) + "\\fR";
    return out;
}

void Section(CString& out, const char* name) { out += CString(".SH ") + name + "\n"; }

void Entries(CString& out, const char* name, const std::vector<ManualEntry>& entries) {
    if (entries.empty()) return;
    Section(out, name);
    for (const ManualEntry& e : entries)
        out += ".TP\n.B " + RoffText(e.term) + "\n" + RoffText(e.text) + "\n";
}

}  // namespace

CString ManualUsage(const ManualPage& page) {
    CString out;
    // The seven spaces are as wide as "usage: ", so the synopsis lines stand under each other.
    for (size_t i = 0; i < page.synopsis.size(); ++i)
        out += (i == 0 ? "usage: " : "       ") + page.synopsis[i] + "\n";
    return out;
}

CString ManualHelpText(const ManualPage& page) {
    CString out = ManualUsage(page) + page.name + ": " + page.purpose + "\n";
    if (!page.options.empty()) out += "\nOptions:\n";
    for (const ManualOption& o : page.options) {
        CString head = "  " + o.name;
        if (!o.argument.empty() && o.argument != "none") head += " " + o.argument;
        // Summaries start at column 24, or two spaces after a longer head: "  -p NAME" has 9
        // characters and is padded to 24, while one of 30 grows to 32.
        head.resize(std::max<size_t>(head.size() + 2, 24), ' ');
        out += head + o.summary + "\n";
    }
    if (!page.examples.empty()) out += "\nExamples:\n";
    for (const ManualExample& e : page.examples) out += "  " + e.what + "\n    " + e.command + "\n";
    if (!page.notes.empty()) out += "\n";
    for (const CString& n : page.notes) out += n + "\n";
    return out;
}

CString ManualRoff(const ManualPage& page, const CString& source) {
    CString out = ".TH " + RoffText(Platform::ToUpperAscii(page.name)) + " 1 \"\" \"" +
                  RoffText(source) + "\" \"User Commands\"\n";
    Section(out, "NAME");
    out += RoffText(page.name) + " \\- " + RoffText(page.purpose) + "\n";
    Section(out, "SYNOPSIS");
    for (size_t i = 0; i < page.synopsis.size(); ++i) {
        // Without the break roff would fill the synopsis lines into one paragraph.
        if (i) out += ".br\n";
        const CString& line = page.synopsis[i];
        // The program's name, up to the first space, is bold. A line without a space is all name,
        // and the test for npos below keeps substr from being called with it.
        const size_t space = line.find(' ');
        out += "\\fB" + RoffText(line.substr(0, space)) + "\\fR";
        if (space != CString::npos) out += RoffText(line.substr(space));
        out += "\n";
    }
    Section(out, "DESCRIPTION");
    // The section heading already starts a paragraph, so .PP goes only between paragraphs.
    for (size_t i = 0; i < page.description.size(); ++i)
        out += (i ? ".PP\n" : "") + RoffText(page.description[i]) + "\n";
    if (!page.options.empty()) Section(out, "OPTIONS");
    for (const ManualOption& o : page.options) {
        out += ".TP\n" + OptionHeading(o) + "\n" + RoffText(o.summary);
        if (!o.required.empty()) out += " (" + RoffText(o.required) + ")";
        out += "\n";
        if (!o.detail.empty()) out += ".br\n" + RoffText(o.detail) + "\n";
    }
    Entries(out, "EXIT STATUS", page.exitStatus);
    Entries(out, "FILES", page.files);
    if (!page.examples.empty()) Section(out, "EXAMPLES");
    // .nf and .fi turn line filling off around the command, so it keeps its own line breaks, and
    // .RS and .RE indent it.
    for (const ManualExample& e : page.examples)
        out += ".PP\n" + RoffText(e.what) + "\n.RS\n.nf\n" + RoffText(e.command) + "\n.fi\n.RE\n";
    if (!page.notes.empty()) {
        Section(out, "NOTES");
        for (size_t i = 0; i < page.notes.size(); ++i)
            out += (i ? ".br\n" : "") + RoffText(page.notes[i]) + "\n";
    }
    if (!page.seeAlso.empty()) {
        Section(out, "SEE ALSO");
        CString line;
        for (const CString& s : page.seeAlso) {
            // "Tresora2Pro(1)" is split at the parenthesis into a bold name and a plain "(1)"; the
            // entries are joined by a comma and a line end.
            const size_t paren = s.find('(');
            line += (line.empty() ? "" : ",\n") + CString("\\fB") + RoffText(s.substr(0, paren)) +
                    "\\fR" + RoffText(paren == CString::npos ? CString() : s.substr(paren));
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace Tresora

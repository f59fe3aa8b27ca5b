/*
 * Turns the words of a command line into a CommandOptions record in two passes over the same list.
 * CheckArguments settles the mode, notes whether a password must still be asked for, and refuses
 * unusable input with a message on standard error. ReadOptions then stores the values; it reports
 * no errors and passes over words that match no switch, so it relies on the check having succeeded
 * first. Both passes sort words through Classify, which keeps their reading of a word the same.
 */
#include "cltool/StringParser.h"

#include <stdio.h>
#include <string.h>

#include <string_view>

using Tresora::Platform::ToLowerAscii;

namespace Tresora {

namespace {

// An s shorter than prefix gives false, since compare clamps the count to what s holds.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The switches that carry a value in the rest of their argument, in the order they are tried.
enum class Switch { Encrypt, Decrypt, Shred, Password, Hint, File, Folder, Obfuscate, ReadOnly, Log, None };

struct ValueSwitch {
    const char* text;
    Switch kind;
};
// The first match wins, so a switch whose text begins with another's must stand before it: a
// "-path" placed after "-p" would be read as the password "ath".
constexpr ValueSwitch kValueSwitches[] = {
    {"-p", Switch::Password}, {"-hint", Switch::Hint},   {"-file", Switch::File},
    {"-folder", Switch::Folder}, {"-o", Switch::Obfuscate}, {"-r", Switch::ReadOnly},
    {"-log:", Switch::Log},
};

// Which switch an argument carries, and its value.
Switch Classify(const CString& arg, CString* value) {
    // Mode switches must match whole: "-encrypt" is not "-e" and ends up as None.
    if (arg == "-e") return Switch::Encrypt;
    if (arg == "-d") return Switch::Decrypt;
    if (arg == "-s") return Switch::Shred;
    for (const auto& s : kValueSwitches) {
        if (!StartsWith(arg, s.text)) continue;
        // Only one colon is dropped: "-file:/a.txt" gives "/a.txt", and "-file::x" gives ":x".
        if (value) {
            *value = arg.substr(strlen(s.text));
            // The tool's own messages write -file:"name" and -folder:"path".
            if ((s.kind == Switch::File || s.kind == Switch::Folder) && !value->empty() &&
                (*value)[0] == ':')
                value->erase(0, 1);
        }
        return s.kind;
    }
    return Switch::None;
}

// A refusal of the arguments: an error, on standard error.
void PrintLine(const char* text) {
    fputs(text, stderr);
    fputc('\n', stderr);
}

}  // namespace

bool StringParser::CheckArguments() {
    bool passwordGiven = false;
    bool targetGiven = false;
    bool afterBareP = false;
    bool afterPassword = false;
    for (const CString& arg : *m_arguments) {
        Platform::WipedText value;
        Switch kind = Classify(arg, &value);
        // After "-p<text>" a word that looks like no switch is most likely the rest of an
        // unquoted password that the shell split at a space.
        if (kind == Switch::None &&
            (afterBareP || (afterPassword && (arg.empty() || arg[0] != '-')))) {
            // Most likely the password written after a space: never show it.
            PrintLine("Unknown argument after -p: write the password right after the switch, "
                      "i.e. -p\"your password\"");
            return false;
        }
        // A bare "-p" sets both flags. After it even an unknown word with a dash is refused
        // unshown, whereas after "-pabc" an unknown "-xyz" is named in the message below.
        afterBareP = arg == "-p";
        afterPassword = kind == Switch::Password;
        switch (kind) {
            // The last mode switch wins, here and in ReadOptions: "-e -d" decrypts.
            case Switch::Encrypt: m_mode = ModeEncrypt; break;
            case Switch::Decrypt: m_mode = ModeDecrypt; break;
            case Switch::Shred: m_mode = ModeShred; break;
            case Switch::Password: passwordGiven = true; break;
            case Switch::File:
            // An empty "-file" or "-folder:" does not count as a target, matching ReadOptions,
            // which skips empty values.
            case Switch::Folder: targetGiven = targetGiven || !value.empty(); break;
            case Switch::None:
                fprintf(stderr,
                        "Unknown argument \"%s\": switches are -e, -d, -s, -p, -hint, -file, "
                        "-folder, -o, -r and -log:, each written without a space before its "
                        "value.\n",
                        arg.c_str());
                return false;
            default: break;
        }
    }
    if (m_mode == ModeNone) {
        PrintLine("No  mode specified i.e -e encrypt -d decrypt or -s shred");
        return false;
    }
    if (!passwordGiven && m_mode != ModeShred) {
        if (!m_interactive) {
            PrintLine("No password specified i.e -p\"your password\"");
            return false;
        }
        m_passwordToAsk = true;
    }
    if (!targetGiven) {
        PrintLine("No file or folder specified. use -file:\"filename\" or -folder:\"folder path\"");
        return false;
    }
    return true;
}

// Repeated "-file" and "-folder" switches add up, so a second call would list each target twice.
// For the other switches the last one wins.
void StringParser::ReadOptions() {
    CommandOptions& o = *m_options;
    for (const CString& arg : *m_arguments) {
        Platform::WipedText value;
        switch (Classify(arg, &value)) {
            case Switch::Encrypt: o.mode = "encrypt"; break;
            case Switch::Decrypt: o.mode = "decrypt"; break;
            case Switch::Shred: o.mode = "shred"; break;
            case Switch::Password:
                o.password = Tresora::Platform::Secret(std::move(value));
                break;
            case Switch::Hint: o.hint = value; break;
            case Switch::File: if (!value.empty()) o.files.push_back(value); break;
            case Switch::Folder: if (!value.empty()) o.folders.push_back(value); break;
            case Switch::Obfuscate: o.obfuscate = value; break;
            case Switch::ReadOnly: o.readOnly = value; break;
            case Switch::Log: o.log = ToLowerAscii(value); break;
            case Switch::None: break;
        }
    }
}

}  // namespace Tresora

#pragma once
// Helpers of the notes tests: an account, a store in a folder, running programs.
#include <string>
#include <vector>

#include "app/notes/NotesAccount.h"
#include "app/notes/SecureNotesStore.h"

namespace NotesTest {

// The store's file name.
inline constexpr char kStore[] = "T2_SecureNotes.t2n.t2p";

struct TestAccount : Tresora::NotesAccount {
    std::string password = "master pw";
    std::string hint = "the usual";
    std::string folder;
    Tresora::Platform::Secret GetPassword() const override { return Tresora::Platform::Secret(password); }
    CString GetHint() const override { return hint; }
    CString GetFolder() const override { return folder; }
};

// Sets "noteloc" to folder with a final "/".
void UseFolder(const std::string& folder);

Tresora::SecureNotePtr Note(int32_t id, const std::string& title, int32_t category = 4,
                            const std::string& details = "", const std::string& rtf = "");
// "id<TAB>category<TAB>title" of every note, one a line.
std::string Describe(const std::vector<Tresora::SecureNotePtr>& notes);

struct RunResult {
    int status = -1;  // exit status; -1 when killed by a signal
    std::string out, err;
};
// Runs a program with input on standard input.
RunResult RunProgram(const std::vector<std::string>& args, const std::string& input = "");

}  // namespace NotesTest

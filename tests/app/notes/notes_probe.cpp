// Drives the notes store without windows, for tests and by hand:
//   notes_probe FOLDER list|add TITLE CATEGORY|rekey|move DEST|copy DEST
// FOLDER becomes the notes folder as the custom-folder choice sets it. Standard input holds
// the password, then the hint (add) or the new password and hint (rekey), then for add the
// details up to the end. A refused or failed step exits 1 with the reason on standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include "app/notes/NotesLocation.h"
#include "app/notes/SecureNotesStore.h"
#include "platform/Prompt.h"

namespace {

class ProbeAccount : public Tresora::NotesAccount {
public:
    CString password, hint;
    Tresora::Platform::Secret GetPassword() const override { return Tresora::Platform::Secret(password); }
    CString GetHint() const override { return hint; }
    CString GetFolder() const override { return CString(); }
};

int Fail(const CString& reason) {
    std::cerr << "notes_probe: " << reason << "\n";
    return 1;
}

CString Line() {
    std::string s;
    std::getline(std::cin, s);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const CString usage = "usage: notes_probe FOLDER list|add TITLE CATEGORY|rekey|move DEST|copy DEST";
    if (argc < 3) return Fail(usage);
    const CString command = argv[2];
    const int wanted = command == "add" ? 5 : command == "move" || command == "copy" ? 4 : 3;
    if (argc != wanted) return Fail(usage);
    if (auto e = Tresora::AcceptNotesLocation(Tresora::NotesLocationMode::CustomFolder, CString(),
                                              argv[1], CString()))
        return Fail(e.text);

    ProbeAccount account;
    account.password = Line();
    Tresora::SecureNotesStore store(account);
    if (command == "list") {
        store.Open();
        if (!store.loaded && (access(store.storePath.c_str(), F_OK) == 0 ||
                              access(store.tempPath.c_str(), F_OK) == 0))
            return Fail("the notes store could not be opened with this password");
        for (const auto& n : store.allNotes)
            std::cout << n->id << '\t' << n->category << '\t' << n->title << '\n';
        return 0;
    }
    if (command == "add") {
        account.hint = Line();
        char* end = nullptr;
        long category = std::strtol(argv[4], &end, 10);
        if (*argv[4] == '\0' || *end != '\0' || category < 0 ||
            category >= Tresora::SecureNote::kCategoryCount)
            return Fail("the category must be a number from 0 to 10");
        store.Open();
        auto note = store.CreateNote();
        note->title = argv[3];
        note->category = int32_t(category);
        note->details.assign(std::istreambuf_iterator<char>(std::cin), {});
        store.allNotes.push_back(note);
        if (!store.Save()) return Fail("the notes were not saved");
        std::cout << note->id << '\n';
        return 0;
    }
    if (command == "rekey") {
        const CString newPassword = Line();
        account.hint = Line();
        if (!store.ChangePassword(account.password, newPassword) ||
            !store.FinishPasswordChange(true))
            return Fail("the notes store could not be re-encrypted with the new password");
        return 0;
    }
    if (command == "move" || command == "copy") {
        store.Open();
        if (auto e = Tresora::MoveNotesStore(store, argv[3], command == "move")) return Fail(e.text);
        return 0;
    }
    return Fail(usage);
}

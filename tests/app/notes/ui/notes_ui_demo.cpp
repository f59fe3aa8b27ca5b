// Shows the notes' windows with sample notes, to look at them:
//   notes_ui_demo list|icons|empty|note|new|location|options
// Nothing is saved: the store has no folder.
#include <wx/app.h>
#include <wx/frame.h>

#include "app/notes/RtfDocument.h"
#include "app/notes/SecureNotesStore.h"
#include "app/notes/ui/SecureNoteDlg.h"
#include "app/notes/ui/SecureNotesListDlg.h"
#include "app/notes/ui/SecureNotesLocationDlg.h"

namespace {

// Opens one of the notes' windows over a store of invented notes, chosen by the first program
// argument. DemoAccount gives the store a fixed password and an empty hint and folder. OnInit
// fills the store, gives the first note a formatted text, shows the window asked for and returns
// true so that the event loop runs. Without an argument, or with an unknown one, the list appears.
struct DemoAccount : Tresora::NotesAccount {
    Tresora::Platform::Secret GetPassword() const override { return Tresora::Platform::Secret("demo"); }
    CString GetHint() const override { return CString(); }
    CString GetFolder() const override { return CString(); }
};

class DemoApp : public wxApp {
public:
    bool OnInit() override {
        const wxString what = argc > 1 ? argv[1] : wxString("list");
        m_store.allNotes = {
            std::make_shared<Tresora::SecureNote>(1, "Bank account", 1, "", ""),
            std::make_shared<Tresora::SecureNote>(2, "Home wifi", 9, "", ""),
            std::make_shared<Tresora::SecureNote>(3, "Mail server", 7, "", ""),
            std::make_shared<Tresora::SecureNote>(4, "Gym membership", 3, "", ""),
            std::make_shared<Tresora::SecureNote>(5, "Licence key", 8, "", ""),
        };
        Tresora::RtfDocument doc;
        Tresora::RtfCharFormat bold, red;
        bold.bold = true;
        red.hasColour = true, red.colour = 0xC00000;
        Tresora::RtfParagraphFormat centre, bullet;
        centre.alignment = Tresora::RtfAlignment::Centre;
        bullet.bullet = true, bullet.leftIndent = 360;
        doc.paragraphs = {{centre, {{"Account details", bold}}},
                          {{}, {{"Number:\t12-3456-789", {}}}},
                          {bullet, {{"PIN in the safe", {}}}},
                          {bullet, {{"Card expires ", {}}, {"05/28", red}}}};
        // Both forms of the text come from the same document, so the plain one agrees with the
        // formatted one.
        m_store.allNotes[0]->detailsRTF = Tresora::WriteRtf(doc);
        m_store.allNotes[0]->details = doc.PlainText();
        // Done only after the first note was filled in: clearing earlier would leave no element 0
        // to write to.
        if (what == "empty") m_store.allNotes.clear();
        if (what == "location") {
            (new Tresora::UI::SecureNotesLocationDlg(nullptr, m_account))->Show();
            return true;
        }
        if (what == "options") {
            (new Tresora::UI::SecureNotesOptions(nullptr, m_store))->Show();
            return true;
        }
        if (what == "note" || what == "new") {
            // Id 1 opens the first sample note for editing; without an id the dialog starts a new
            // one. It is made with new because it has to outlive OnInit.
            auto* dlg = what == "note" ? new Tresora::UI::SecureNoteDlg(nullptr, m_store, 1)
                                       : new Tresora::UI::SecureNoteDlg(nullptr, m_store);
            dlg->Show();
            return true;
        }
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Secure Notes", wxDefaultPosition, wxSize(900, 600));
        auto* list = new Tresora::UI::SecureNotesListDlg(frame, m_store);
        // The mode is always given here, so a view setting kept from an earlier run does not
        // decide what is shown.
        list->SetViewMode(what == "icons" ? 1 : 0, true);
        frame->Show();
        return true;
    }

private:
    // Has to stay above the store, which is constructed from it.
    DemoAccount m_account;
    Tresora::SecureNotesStore m_store{m_account};
};

}  // namespace

wxIMPLEMENT_APP(DemoApp);

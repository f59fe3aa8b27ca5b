#pragma once
// The dialog in which a note is written or changed: title, category (with its colour strip)
// and the details in the rich-text editor with its format buttons and Ctrl shortcuts. It
// changes the store's notes in memory only, through a NoteEditModel; the notes list saves the
// store.
#include <wx/dialog.h>

#include <array>
#include <cstdint>

#include "app/notes/NoteEditModel.h"
#include "app/notes/SecureNotesStore.h"
#include "app/notes/ui/NoteImages.h"

class CDimEditCtrlLight;
class wxBitmapButton;
class wxBitmapComboBox;
class wxButton;
class wxPanel;

namespace Tresora::UI {

class RTFControl;

class SecureNoteDlg : public wxDialog {
public:
    // The commands of the format buttons and shortcuts, in the buttons' order.
    enum Command {
        CmdBold = wxID_HIGHEST + 1104,
        CmdItalic,
        CmdUnderline,
        CmdStrike,
        CmdLeft,
        CmdCentre,
        CmdRight,
        CmdJustify,
        CmdBullets,
        CmdFont,
    };
    static constexpr int kFormatButtons = 10;

    // A new note.
    SecureNoteDlg(wxWindow* parent, SecureNotesStore& store);
    // The note with id; when the store has no such note the dialog ends as cancelled on Save.
    SecureNoteDlg(wxWindow* parent, SecureNotesStore& store, int32_t id);
    // Keeps the size the user gave the dialog for its next opening.
    ~SecureNoteDlg() override;

    // Where the size is kept: the main program's profile section of the dialog (its resource
    // number 495 in hexadecimal), the one its resizable dialogs keep their sizes in.
    static constexpr const char* kSizeKey = "Software\\Tresora2Software\\1ef";

    CDimEditCtrlLight* GetTitleBox() const { return m_title; }
    wxBitmapComboBox* GetCategoryCombo() const { return m_category; }
    RTFControl* GetEditor() const { return m_editor; }
    wxBitmapButton* GetFormatButton(int index) const { return m_buttons[size_t(index)]; }
    wxPanel* GetColourStrip() const { return m_strip; }
    wxButton* GetSaveButton() const { return m_save; }
    wxButton* GetCancelButton() const { return m_cancel; }
    // Whether a format button shows its "on" picture.
    bool IsButtonOn(int index) const { return m_on[size_t(index)]; }

    void SetCategoryColour(int category);
    // Takes title, category and details into the store and closes with OK; an empty title is
    // refused with a message.
    void OnSave();

private:
    void Build(bool editing);
    void OnFormat(wxCommandEvent& event);
    void ToggleEffect(int index);
    void SetButtonOn(int index, bool on);

    NoteEditModel m_model;
    wxSize m_openedSize;
    CDimEditCtrlLight* m_title = nullptr;
    wxBitmapComboBox* m_category = nullptr;
    RTFControl* m_editor = nullptr;
    wxPanel* m_strip = nullptr;
    wxButton* m_save = nullptr;
    wxButton* m_cancel = nullptr;
    std::array<wxBitmapButton*, kFormatButtons> m_buttons{};
    std::array<bool, kFormatButtons> m_on{};
};

}  // namespace Tresora::UI

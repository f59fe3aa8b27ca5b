#pragma once
// The dialog in which a note is written or changed: title, category (with its colour strip)
// and the details in the rich-text editor with its format buttons and Ctrl shortcuts. It
// changes the store's notes in memory only, through a NoteEditModel; the notes list saves the
// store. It opens at the size the user last gave it, and never gets smaller than its first
// size; the editor grows with it and the buttons keep to its corner.

#include <array>
#include <cstdint>

#include "app/notes/NoteEditModel.h"
#include "app/notes/SecureNotesStore.h"
#include "app/notes/ui/NoteImages.h"
#include "core/ui/SmallControls.h"

class CDimEditCtrlLight;
class wxBitmapButton;
class wxBitmapComboBox;
class wxButton;

namespace Tresora::UI {

class RTFControl;

class SecureNoteDlg : public CResizingDialog {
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
    // The controls the dialog's anchors name.
    enum ControlId {
        IdCategory = 1087,
        IdTitle = 1088,
        IdCategoryLabel = 1090,
        IdEditor = 1103,
        IdColourStrip = 1113,
    };

    CDimEditCtrlLight* GetTitleBox() const { return m_title; }
    wxBitmapComboBox* GetCategoryCombo() const { return m_category; }
    RTFControl* GetEditor() const { return m_editor; }
    wxBitmapButton* GetFormatButton(int index) const { return m_buttons[size_t(index)]; }
    CColorStaticST* GetColourStrip() const { return m_strip; }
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
    CDimEditCtrlLight* m_title = nullptr;
    wxBitmapComboBox* m_category = nullptr;
    RTFControl* m_editor = nullptr;
    CColorStaticST* m_strip = nullptr;
    wxButton* m_save = nullptr;
    wxButton* m_cancel = nullptr;
    std::array<wxBitmapButton*, kFormatButtons> m_buttons{};
    std::array<bool, kFormatButtons> m_on{};
};

}  // namespace Tresora::UI

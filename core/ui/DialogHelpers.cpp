/*
 * Gives dialogs their shared font, button look, layout adjustments and file pickers. Font heights
 * go through a DPI class that is measured once per process, so later screen changes do not alter
 * it. The two pickers each look in a replaceable slot first and open the wx dialog only when that
 * slot is empty; one mutex guards both slots, and it is held only to copy or swap a function.
 */
#include "core/ui/DialogHelpers.h"

#include <wx/anybutton.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/font.h>
#include <wx/tooltip.h>
#include <wx/window.h>

#include <filesystem>
#include <mutex>

#include "core/ui/UiResources.h"

namespace {

std::mutex g_pickerMutex;

// The slot is a local static, so it is built on first use, whatever the order in which other
// static objects are initialised. Callers hold g_pickerMutex while they touch the reference.
FolderPicker& FolderPickerSlot() {
    static FolderPicker slot;
    return slot;
}

FilePicker& FilePickerSlot() {
    static FilePicker slot;
    return slot;
}

bool DirDialogPicker(wxWindow* owner, const CString& title, const CString& initial,
                     CString& chosen) {
    wxDirDialog dlg(owner, wxString::FromUTF8(title), wxString::FromUTF8(initial),
                    wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return false;
    chosen = dlg.GetPath().utf8_string();
    return true;
}

std::vector<CString> FileDialogPicker(const FilePickRequest& r) {
    // Saving asks before overwriting and ignores the multiple flag; opening accepts only existing
    // files.
    long style = r.save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT)
                        : (wxFD_OPEN | wxFD_FILE_MUST_EXIST | (r.multiple ? wxFD_MULTIPLE : 0));
    wxFileDialog dlg(r.owner, wxString::FromUTF8(r.title), wxString::FromUTF8(r.folder),
                     wxString::FromUTF8(r.fileName),
                     r.wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                        : wxString::FromUTF8(r.wildcard),
                     style);
    std::vector<CString> out;
    if (dlg.ShowModal() != wxID_OK) return out;
    wxArrayString paths;
    // GetPaths belongs to dialogs opened with wxFD_MULTIPLE; the others give their one answer
    // through GetPath.
    if (r.multiple && !r.save)
        dlg.GetPaths(paths);
    else
        paths.Add(dlg.GetPath());
    for (const wxString& p : paths) out.push_back(p.utf8_string());
    return out;
}

}  // namespace

CString GetDialogFontName() { return "Arial"; }

int DpiClassFor(int dpi) {
    if (dpi <= 96) return 0;
    if (dpi <= 140) return 1;
    return 2;
}

int GetDpiClass() {
    static const int dpiClass = [] {
        wxScreenDC screen;
        return DpiClassFor(screen.GetPPI().GetWidth());
    }();
    return dpiClass;
}

// Integer arithmetic drops the fraction of the increase: height 15 gives 15 + 150 / 100 = 16 in
// class 1 and 15 + 225 / 100 = 17 in class 2. Any other class leaves the height as it is.
int DpiScaledHeight(int height, int dpiClass) {
    switch (dpiClass) {
        case 1: return height + height * 10 / 100;
        case 2: return height + height * 15 / 100;
        default: return height;
    }
}

bool CreateDpiScaledFont(wxFont& font, int height) {
    // A width of 0 in the pixel size lets the font keep its natural proportions for the height.
    font = wxFont(wxFontInfo(wxSize(0, DpiScaledHeight(height, GetDpiClass())))
                      .FaceName(wxString::FromUTF8(GetDialogFontName())));
    return font.IsOk();
}

void SetupImageButton(wxAnyButton* button, std::string_view imageName, const CString& tooltip) {
    wxBitmap image = Tresora::UI::LoadUiBitmap(imageName);
    if (image.IsOk()) button->SetBitmap(image);
    button->SetCursor(wxCursor(wxCURSOR_HAND));
    if (!tooltip.empty()) button->SetToolTip(wxString::FromUTF8(tooltip));
    button->SetBackgroundColour(*wxWHITE);
    button->Refresh();
    button->Update();
}

// The vertical distance comes before the horizontal one in the parameters. A window that is not a
// direct child of parent is refused, since positions are relative to the direct parent.
bool MoveWindowBy(wxWindow* parent, wxWindow* child, int dy, int dx) {
    if (!parent || !child || child->GetParent() != parent) return false;
    child->Move(child->GetPosition() + wxPoint(dx, dy));
    child->Refresh();
    return true;
}

bool ResizeWindowBy(wxWindow* window, int delta, bool width) {
    if (!window) return false;
    wxSize size = window->GetSize();
    if (width)
        size.x += delta;
    else
        size.y += delta;
    window->SetSize(size);
    return true;
}

bool SetToolTipTitle(wxWindow* window, int, const CString& title) {
    wxToolTip* tip = window ? window->GetToolTip() : nullptr;
    if (!tip) return false;
    wxString text = tip->GetTip();
    // A title set before is replaced, not stacked.
    if (text.StartsWith(wxT("\u200B"))) text = text.AfterFirst('\n');
    // The invisible zero-width space marks the first line as a title, which is how the next call
    // knows that there is one to cut off.
    window->SetToolTip(wxT("\u200B") + wxString::FromUTF8(title) + "\n" + text);
    return true;
}

bool BrowseForFolder(wxWindow* owner, const CString& title, CString& result,
                     const CString& initialFolder) {
    FolderPicker picker;
    {
        // The picker is copied under the lock and called after it is released, so a picker may
        // itself replace the slot without deadlock, and a long open dialog blocks no other thread.
        std::lock_guard<std::mutex> lock(g_pickerMutex);
        picker = FolderPickerSlot();
    }
    CString chosen;
    bool ok = picker ? picker(owner, title, initialFolder, chosen)
                     : DirDialogPicker(owner, title, initialFolder, chosen);
    // Only a real folder of the file system is an answer.
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as no folder instead of throwing.
    if (!ok || chosen.empty() || !std::filesystem::is_directory(chosen, ec)) return false;
    result = chosen;
    return true;
}

FolderPicker SetFolderPicker(FolderPicker picker) {
    std::lock_guard<std::mutex> lock(g_pickerMutex);
    // After the swap the parameter holds the former picker, which is empty if the dialog was in
    // use.
    std::swap(FolderPickerSlot(), picker);
    return picker;
}

std::vector<CString> PickFiles(const FilePickRequest& request) {
    FilePicker picker;
    {
        std::lock_guard<std::mutex> lock(g_pickerMutex);
        picker = FilePickerSlot();
    }
    return picker ? picker(request) : FileDialogPicker(request);
}

FilePicker SetFilePicker(FilePicker picker) {
    std::lock_guard<std::mutex> lock(g_pickerMutex);
    std::swap(FilePickerSlot(), picker);
    return picker;
}

void EndDialogWith(wxDialog* dialog, int code) {
    // EndModal is valid only for a dialog inside ShowModal.
    if (dialog->IsModal()) {
        dialog->EndModal(code);
    } else {
        dialog->SetReturnCode(code);
        dialog->Hide();
    }
}

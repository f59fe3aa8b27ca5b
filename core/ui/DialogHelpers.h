#pragma once
// Helpers that every dialog of the suite uses to look alike and to adapt its layout: the
// dialog font and its size for the screen's DPI, the image buttons, moving and resizing child
// windows, and the folder and file pickers (behind replaceable functions, so that tests can
// answer them).
#include <functional>
#include <string_view>
#include <vector>

#include "platform/CString.h"

class wxAnyButton;
class wxFont;
class wxWindow;

// "Arial".
CString GetDialogFontName();

// The DPI class of a horizontal screen DPI: 0 up to 96, 1 from 97 to 140, 2 from 141 on.
int DpiClassFor(int dpi);
// The DPI class of the screen, taken on the first call and kept.
int GetDpiClass();
// A font height scaled for a DPI class: +10 % in class 1, +15 % in class 2, truncated.
int DpiScaledHeight(int height, int dpiClass);
// Makes font the dialog font with the height (in pixels) scaled for the screen's DPI class.
bool CreateDpiScaledFont(wxFont& font, int height);

// Gives an image button the common look: the embedded picture of that name as its only
// image, a hand cursor, a white face, and the tooltip unless it is empty.
void SetupImageButton(wxAnyButton* button, std::string_view imageName, const CString& tooltip);

// Moves child by dx to the right and dy down inside parent, keeping its size.
bool MoveWindowBy(wxWindow* parent, wxWindow* child, int dy, int dx);
// Grows the window's width (width true) or height by delta, without moving it.
bool ResizeWindowBy(wxWindow* window, int delta, bool width);
// Puts a title line above the window's tooltip text; false when it has no tooltip. (GTK
// tooltips carry no icon; the icon number is accepted and not shown.)
bool SetToolTipTitle(wxWindow* window, int icon, const CString& title);

// The folder picker: true with the chosen folder in result when the user chose a folder of
// the file system; false (result unchanged) when cancelled.
bool BrowseForFolder(wxWindow* owner, const CString& title, CString& result,
                     const CString& initialFolder);

// What a folder picker gets and gives; returns false when cancelled.
using FolderPicker = std::function<bool(wxWindow* owner, const CString& title,
                                        const CString& initialFolder, CString& chosen)>;
// Replaces the folder picker (tests); an empty function restores the dialog. Returns the
// previous one.
FolderPicker SetFolderPicker(FolderPicker picker);

struct FilePickRequest {
    wxWindow* owner = nullptr;
    CString title;
    CString folder;    // the folder it opens in; empty for the default
    CString fileName;  // the name it proposes
    CString wildcard;  // "Text files (*.txt)|*.txt|All files|*"; empty for all files
    bool save = false;
    bool multiple = false;
};
// The file picker: the chosen paths, empty when cancelled.
std::vector<CString> PickFiles(const FilePickRequest& request);
using FilePicker = std::function<std::vector<CString>(const FilePickRequest&)>;
// Replaces the file picker (tests); an empty function restores the dialog.
FilePicker SetFilePicker(FilePicker picker);

// Ends a dialog with the code: EndModal when it runs modally, otherwise it is hidden with
// the code as its return code.
class wxDialog;
void EndDialogWith(wxDialog* dialog, int code);

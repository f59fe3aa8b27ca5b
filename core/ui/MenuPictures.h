#pragma once
// GTK 3 leaves the pictures of menu items out unless the desktop asks for them; the program's
// menus are drawn with theirs.
class wxMenu;
class wxMenuItem;

// Shows the picture of every item of menu (not of its submenus); call once the items are in.
void ShowMenuPictures(wxMenu& menu);
// True when the item has a picture that is shown whatever the desktop's setting.
bool ShowsMenuPicture(const wxMenuItem& item);

/*
 * Sets GTK's always-show flag on the image items of a wx menu and reads it back, both through one
 * helper that yields null for an item whose native widget is absent or of another kind.
 */
#include "core/ui/MenuPictures.h"

#include <gtk/gtk.h>
#include <wx/menu.h>

namespace {

GtkImageMenuItem* ImageItem(const wxMenuItem& item) {
    GtkWidget* widget = item.GetMenuItem();
    // GTK 3 marks GtkImageMenuItem as deprecated, so these macros silence the warnings its use
    // would raise.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return widget && GTK_IS_IMAGE_MENU_ITEM(widget) ? GTK_IMAGE_MENU_ITEM(widget) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace

void ShowMenuPictures(wxMenu& menu) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (GtkImageMenuItem* image = ImageItem(*item))
            gtk_image_menu_item_set_always_show_image(image, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

bool ShowsMenuPicture(const wxMenuItem& item) {
    GtkImageMenuItem* image = ImageItem(item);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return image && gtk_image_menu_item_get_always_show_image(image) &&
           gtk_image_menu_item_get_image(image) != nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
}

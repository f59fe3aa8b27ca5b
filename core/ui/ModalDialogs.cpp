/*
 * Keeps weak references to the dialogs that wx's modal hook reports: Enter appends one, Exit
 * removes it and then calls the callback, and Showing walks the list backwards so that the
 * innermost comes first.
 */
#include "core/ui/ModalDialogs.h"

#include <wx/dialog.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace Tresora::UI {

namespace {

bool NativeShowing(wxDialog* dialog) {
    GtkWidget* widget = dialog->GetHandle();
    return widget && GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget);
}

}  // namespace

ModalDialogs::ModalDialogs() { Register(); }

ModalDialogs::~ModalDialogs() { Unregister(); }

int ModalDialogs::Enter(wxDialog* dialog) {
    m_open.emplace_back(dialog);
    // Any other value would become ShowModal's result, without the dialog being shown.
    return wxID_NONE;
}

void ModalDialogs::Exit(wxDialog* dialog) {
    // References whose dialog has been destroyed are dropped on the same pass.
    std::erase_if(m_open, [dialog](const wxWeakRef<wxDialog>& d) { return !d || d.get() == dialog; });
    if (returned) returned(dialog);
}

std::vector<wxDialog*> ModalDialogs::Showing() {
    std::vector<wxDialog*> out;
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        wxDialog* dialog = it->get();
        if (dialog && (dialog->IsModal() || NativeShowing(dialog))) out.push_back(dialog);
    }
    return out;
}

bool ModalDialogs::CancelNative(wxDialog* dialog) {
    if (dialog->IsModal() || !NativeShowing(dialog)) return false;
    gtk_dialog_response(GTK_DIALOG(dialog->GetHandle()), GTK_RESPONSE_CANCEL);
    gtk_widget_hide(dialog->GetHandle());
    return true;
}

}  // namespace Tresora::UI

/*
 * Paints a prompt over an empty GTK entry from a handler that runs after the entry's own drawing.
 * The setters store their value and request a repaint, and the handler reads the current state at
 * each draw. A field that is not a GtkEntry gets no handler and uses the toolkit's hint instead.
 */
#include "core/ui/DimPrompt.h"
#include "platform/GLibHandles.h"

#include <gtk/gtk.h>

#include <wx/textctrl.h>

namespace {

// Runs after the entry has drawn itself (frame, text, caret): the prompt goes where the text
// would start, clipped to the text area.
gboolean DrawPrompt(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* prompt = static_cast<const DimPrompt*>(data);
    if (!prompt->IsDrawn()) return FALSE;
    GtkEntry* entry = GTK_ENTRY(widget);
    GdkRectangle area;
    gtk_entry_get_text_area(entry, &area);
    gint x = 0, y = 0;
    gtk_entry_get_layout_offsets(entry, &x, &y);
    const Tresora::Platform::GObjectPtr<PangoLayout> layout(
        gtk_widget_create_pango_layout(widget, prompt->Text().utf8_str()));
    const wxColour& c = prompt->Colour();
    // Save and restore keep the clip and colour from leaking into later drawing on the same
    // context.
    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
    // FALSE lets the remaining draw handlers run.
    return FALSE;
}

}  // namespace

DimPrompt::DimPrompt(wxTextCtrl* field) : m_field(field) {
    GtkWidget* widget = static_cast<GtkWidget*>(field->GetHandle());
    // The signal holds a bare pointer to this object, so the destructor must disconnect it, and
    // the field must still exist then.
    if (widget && GTK_IS_ENTRY(widget))
        m_handler = g_signal_connect_after(widget, "draw", G_CALLBACK(DrawPrompt), this);
}

DimPrompt::~DimPrompt() {
    if (m_handler) g_signal_handler_disconnect(m_field->GetHandle(), m_handler);
}

void DimPrompt::SetText(const wxString& text) {
    m_text = text;
    if (!m_handler) m_field->SetHint(m_shown ? m_text : wxString());
    m_field->Refresh();
}

void DimPrompt::SetColour(const wxColour& colour) {
    m_colour = colour;
    m_field->Refresh();
}

void DimPrompt::Show(bool shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    if (!m_handler) m_field->SetHint(m_shown ? m_text : wxString());
    m_field->Refresh();
}

bool DimPrompt::IsDrawn() const { return m_shown && !m_text.empty() && m_field->IsEmpty(); }

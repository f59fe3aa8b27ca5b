#pragma once
// The dimmed prompt of a one-line edit field, drawn inside the field while it is empty, with
// the focus too: the toolkit's own placeholder hides while the field has the focus, and the
// first field of a dialog has it from the start.
#include <wx/colour.h>
#include <wx/string.h>

class wxTextCtrl;

class DimPrompt {
public:
    explicit DimPrompt(wxTextCtrl* field);
    ~DimPrompt();
    DimPrompt(const DimPrompt&) = delete;
    DimPrompt& operator=(const DimPrompt&) = delete;

    void SetText(const wxString& text);
    void SetColour(const wxColour& colour);
    // Off: never drawn. On: drawn while the field is empty.
    void Show(bool shown);

    const wxString& Text() const { return m_text; }
    const wxColour& Colour() const { return m_colour; }
    // A text is set, the prompt is on and the field is empty.
    bool IsDrawn() const;

private:
    wxTextCtrl* m_field;
    unsigned long m_handler = 0;  // the field's draw handler; 0: the toolkit's hint instead
    wxString m_text;
    wxColour m_colour{128, 128, 128};
    bool m_shown = true;
};

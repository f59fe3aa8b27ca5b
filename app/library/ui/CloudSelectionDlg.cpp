/*
 * Lets the user choose which of four cloud services are on, with one painted button for each.
 * DrawProvider paints a provider's frame, glyph, name and state into a bitmap, and the constructor
 * builds the buttons from such bitmaps. ShowProviderStates then detects each client and copies its
 * setting into the picture and the choice flag. After that a click runs Toggle, which redraws the
 * button through ShowPicture and flips the flag reached through Choice. Pictures, buttons and
 * flags are looked up by provider number, not by position on screen.
 */
#include "app/library/ui/CloudSelectionDlg.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <memory>

#include "core/net/HelpLauncher.h"
#include "core/ui/DialogHelpers.h"
#include "app/cloud/CloudProviderManager.h"
#include "app/library/CloudPane.h"

namespace Tresora::UI {

namespace {

// Indexed by provider number, so the order must follow the constants of CloudProviderManager. The
// buttons stand in a different order on screen.
constexpr const char* kNames[4] = {"Dropbox", "Google Drive", "OneDrive", "Dropbox Business"};
const wxColour kGreen(40, 150, 70);
const wxColour kLine(200, 200, 205);
const wxColour kPale(242, 242, 244);

void Diamonds(wxGraphicsContext* gc, double cx, double cy, double s, const wxColour& colour) {
    // Five small rhombi in the shape of an open box.
    const double pos[5][2] = {{-1, -1}, {1, -1}, {-1, 0.3}, {1, 0.3}, {0, 1.15}};
    gc->SetBrush(wxBrush(colour));
    gc->SetPen(*wxTRANSPARENT_PEN);
    for (int i = 0; i < 5; ++i) {
        const double x = cx + pos[i][0] * s, y = cy + pos[i][1] * s * 0.75;
        const double r = i == 4 ? s * 0.45 : s * 0.62;
        wxGraphicsPath p = gc->CreatePath();
        p.MoveToPoint(x, y - r * 0.62);
        p.AddLineToPoint(x + r, y);
        p.AddLineToPoint(x, y + r * 0.62);
        p.AddLineToPoint(x - r, y);
        p.CloseSubpath();
        gc->FillPath(p);
    }
}

// Paints one provider's mark around (cx, cy), with s as the rough half width. An index that
// matches none of the three tested constants gets the cloud, which is how OneDrive is drawn.
void Glyph(wxGraphicsContext* gc, int index, double cx, double cy, double s, bool pale) {
    // Washes a colour out for a client that is not installed. Each channel is divided by 4 and
    // raised by 180, so it lands between 180 and 243 and can't overflow: (0, 97, 255) becomes
    // (180, 204, 243).
    auto tone = [pale](const wxColour& c) {
        return pale ? wxColour(c.Red() / 4 + 180, c.Green() / 4 + 180, c.Blue() / 4 + 180) : c;
    };
    gc->SetPen(*wxTRANSPARENT_PEN);
    if (index == CloudProviderManager::kDropBox) {
        Diamonds(gc, cx, cy, s * 0.55, tone(wxColour(0, 97, 255)));
    } else if (index == CloudProviderManager::kDropBoxBusiness) {
        Diamonds(gc, cx, cy - s * 0.12, s * 0.5, tone(wxColour(30, 30, 100)));
        // Diamonds left its own colour in the brush, so the case at the lower right needs a new
        // one. The white bar across it is 2 pixels high at any s.
        gc->SetBrush(wxBrush(tone(wxColour(120, 80, 40))));
        gc->DrawRoundedRectangle(cx + s * 0.35, cy + s * 0.45, s * 0.7, s * 0.48, 3);
        gc->SetBrush(wxBrush(*wxWHITE));
        gc->DrawRectangle(cx + s * 0.35, cy + s * 0.62, s * 0.7, 2);
    } else if (index == CloudProviderManager::kGoogleDrive) {
        // A triangle of three bands.
        const wxColour c[3] = {tone(wxColour(15, 157, 88)), tone(wxColour(244, 180, 0)),
                               tone(wxColour(66, 133, 244))};
        // With s = 10 and the centre at (0, 0), top is -8, bottom is 7 and w is 4.5. The left band
        // then runs from x -2.25..2.25 at the top to -12.25..-7.75 at the bottom, the right band
        // mirrors it, and the third lies flat between y 2.5 and 7.
        const double top = cy - s * 0.8, bottom = cy + s * 0.7, half = s;
        const double w = s * 0.45;
        // The four corners of a band go round its outline in order. Swapping two of them would
        // make the path cross itself and fill as two triangles.
        const double pts[3][4][2] = {
            {{cx - w / 2, top}, {cx + w / 2, top}, {cx - half + w / 2, bottom}, {cx - half - w / 2, bottom - 0}},
            {{cx - w / 2, top}, {cx + w / 2, top}, {cx + half + w / 2, bottom}, {cx + half - w / 2, bottom}},
            {{cx - half + w / 2, bottom - w}, {cx + half - w / 2, bottom - w}, {cx + half + w / 2, bottom},
             {cx - half - w / 2, bottom}},
        };
        // The bands overlap at the corners and the later one wins, so the flat band, painted last,
        // covers the feet of the two slanted ones.
        for (int b = 0; b < 3; ++b) {
            gc->SetBrush(wxBrush(c[b]));
            wxGraphicsPath p = gc->CreatePath();
            p.MoveToPoint(pts[b][0][0], pts[b][0][1]);
            for (int k = 1; k < 4; ++k) p.AddLineToPoint(pts[b][k][0], pts[b][k][1]);
            p.CloseSubpath();
            gc->FillPath(p);
        }
    } else {
        // A cloud of overlapping circles.
        gc->SetBrush(wxBrush(tone(wxColour(0, 120, 212))));
        gc->DrawEllipse(cx - s * 0.9, cy - s * 0.1, s * 0.9, s * 0.8);
        gc->DrawEllipse(cx - s * 0.45, cy - s * 0.65, s * 1.1, s * 1.1);
        gc->DrawEllipse(cx + s * 0.2, cy - s * 0.2, s * 0.9, s * 0.85);
        // Fills the hollow between the circles and gives the cloud a flat base. With s = 10 it
        // ends at y = 7 below the centre, level with the bottom of the left circle.
        gc->DrawRectangle(cx - s * 0.5, cy + s * 0.2, s * 1.25, s * 0.5);
    }
}

// The picture beside the heading: a padlock over a cloud.
wxBitmap DrawHeadingPicture(const wxSize& size) {
    wxBitmap bmp(size, 32);
    bmp.UseAlpha();
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    const double w = size.x, h = size.y;
    // The cloud shape is OneDrive's glyph, borrowed here in full colour as a general cloud.
    Glyph(gc.get(), CloudProviderManager::kOneDrive, w / 2, h * 0.45, w * 0.42, false);
    gc->SetBrush(wxBrush(wxColour(230, 170, 30)));
    gc->SetPen(wxPen(wxColour(120, 80, 0), 2));
    gc->DrawRoundedRectangle(w * 0.55, h * 0.58, w * 0.34, h * 0.32, 2);
    // Without a fill only the outline of the ellipse shows, as the shackle. At 48 pixels it spans
    // y 20 to 36 while the body starts at 28, so its lower part lies across the body.
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->DrawEllipse(w * 0.61, h * 0.42, w * 0.22, h * 0.32);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

// A question mark in a blue disc.
wxBitmap DrawHelpPicture(const wxSize& size) {
    wxBitmap bmp(size, 32);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    {
        // The context lives in its own block so that it is destroyed, and its drawing finished,
        // before the bitmap is taken out of the DC.
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(40, 110, 200)));
        gc->DrawEllipse(0, 0, size.x - 1, size.y - 1);
        gc->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold(), *wxWHITE);
        double w, h;
        // Measured after SetFont, since the extent is that of the font set in the context. Half of
        // the space left over on each axis then centres the text.
        gc->GetTextExtent("?", &w, &h);
        gc->DrawText("?", (size.x - w) / 2, (size.y - h) / 2);
    }
    // The DC has to let go of the bitmap before the caller can put it on a control.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

}  // namespace

// Paints a whole button face, size being in pixels. The picture settles three things: On gives a
// green frame 3 wide and a tick, Off a grey frame 1 wide, and NotInstalled the grey frame with a
// pale fill, pale glyph and grey name. The index must be valid for kNames.
wxBitmap CloudSelectionDlg::DrawProvider(int index, Picture picture, const wxSize& size) {
    wxBitmap bmp(size, 32);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        const double w = size.x, h = size.y;
        const bool installed = picture != Picture::NotInstalled;
        const bool on = picture == Picture::On;
        gc->SetBrush(wxBrush(installed ? *wxWHITE : kPale));
        gc->SetPen(wxPen(on ? kGreen : kLine, on ? 3 : 1));
        // The inset of 2 leaves room for the outer half of the 3 wide pen, which would otherwise
        // be cut at the bitmap's edge.
        gc->DrawRoundedRectangle(2, 2, w - 4, h - 4, 8);
        // Takes the smaller side so that the glyph fits either way. A face of 148 x 120 gives s =
        // 26.4, centred at (74, 43.2), with the name starting at y = 79.2.
        Glyph(gc.get(), index, w / 2, h * 0.36, std::min(w, h) * 0.22, !installed);

        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
        gc->SetFont(font, installed ? wxColour(40, 40, 40) : wxColour(150, 150, 150));
        double tw, th;
        gc->GetTextExtent(kNames[index], &tw, &th);
        gc->DrawText(kNames[index], (w - tw) / 2, h * 0.66);
        const char* state = on ? "On" : installed ? "Off" : "Not installed";
        gc->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), on ? kGreen : wxColour(130, 130, 130));
        double sw, sh;
        gc->GetTextExtent(state, &sw, &sh);
        // Placed below the measured height of the name, so a larger system font pushes the state
        // down instead of overlapping it.
        gc->DrawText(state, (w - sw) / 2, h * 0.66 + th + 2);
        if (on) {
            // A tick in a green disc at the top right corner.
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(wxBrush(kGreen));
            // Offsets count from the right edge. At a width of 148 the disc covers x 122 to 142
            // and y 6 to 26, and the tick runs from (127, 16) through (131, 20) to (137, 12).
            gc->DrawEllipse(w - 26, 6, 20, 20);
            gc->SetPen(wxPen(*wxWHITE, 2));
            wxGraphicsPath p = gc->CreatePath();
            p.MoveToPoint(w - 21, 16);
            p.AddLineToPoint(w - 17, 20);
            p.AddLineToPoint(w - 11, 12);
            gc->StrokePath(p);
        }
    }
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

CloudSelectionDlg::CloudSelectionDlg(wxWindow* parent, std::function<void(int)> help)
    : wxDialog(parent, wxID_ANY, "Tresora 2 Professional", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_help(std::move(help)) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* headingRow = new wxBoxSizer(wxHORIZONTAL);
    headingRow->Add(new wxStaticBitmap(this, wxID_ANY, DrawHeadingPicture(FromDIP(wxSize(48, 48)))),
                    0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(10));
    m_heading = new wxStaticText(this, IdCloudHeading, "Secure your Cloud");
    headingRow->Add(m_heading, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(headingRow, 0, wxALL, FromDIP(10));

    m_description = new wxStaticText(
        this, IdCloudDescription,
        "Add an extra security layer to your cloud storage and encrypt your files directly from "
        "your library. Tresora 2 Professional integrates fully with Dropbox, Dropbox Business, "
        "Google Drive and Microsoft OneDrive.");
    top->Add(m_description, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));

    // Left to right: Google Drive, Dropbox, OneDrive, Dropbox Business.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Ties each provider number to its control id in screen order. Reordering the pairs moves the
    // buttons only, because m_buttons is filled by provider number.
    const std::pair<int, int> order[4] = {{CloudProviderManager::kGoogleDrive, IdCloudGoogleDrive},
                                          {CloudProviderManager::kDropBox, IdCloudDropBox},
                                          {CloudProviderManager::kOneDrive, IdCloudOneDrive},
                                          {CloudProviderManager::kDropBoxBusiness,
                                           IdCloudDropBoxBusiness}};
    const wxSize buttonSize = FromDIP(wxSize(148, 120));
    for (const auto& [index, id] : order) {
        // The Off picture only holds the place until ShowProviderStates runs, but its size
        // matters: ShowPicture draws later pictures at the size of the one already on the button.
        auto* button = new wxBitmapButton(this, id, DrawProvider(index, Picture::Off, buttonSize),
                                          wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
        button->SetBackgroundColour(*wxWHITE);
        button->SetCursor(wxCursor(wxCURSOR_HAND));
        button->SetToolTip(kNames[index]);
        // A plain copy, since a lambda can't capture a structured binding before C++20.
        const int i = index;
        button->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { Toggle(i); });
        m_buttons[index] = button;
        row->Add(button, 0, wxALL, FromDIP(4));
    }
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, FromDIP(12));

    top->Add(new wxStaticText(this, IdCloudNote,
                              "*To begin using cloud integration you must have at least 1 "
                              "service installed on your computer."),
             0, wxLEFT | wxRIGHT, FromDIP(10));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* helpButton = new wxBitmapButton(this, IdCloudHelp, DrawHelpPicture(FromDIP(wxSize(20, 20))),
                                          wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    helpButton->SetCursor(wxCursor(wxCURSOR_HAND));
    helpButton->SetBackgroundColour(*wxWHITE);
    helpButton->SetToolTip("Help");
    helpButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // A handler given to the constructor takes the place of the help launcher; an empty one
        // means the launcher is used.
        if (m_help)
            m_help(kCloudHelpTopic);
        else
            HelpLauncher().ShowHelpTopic(kCloudHelpTopic);
    });
    buttons->Add(helpButton, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "&OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, FromDIP(6));
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"));
    top->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(10));

    // The order counts from here on. Wrap measures with the current font, so the fonts come first,
    // and the fit needs the wrapped height. The text is wrapped to the width of the button row,
    // which keeps it from stretching the dialog.
    LayoutForDpi();
    m_description->Wrap(row->GetMinSize().x);
    SetSizerAndFit(top);
    ShowProviderStates();
    CentreOnParent();
}

// Returns a reference, so callers read and write the flag itself. A number other than the three
// listed lands on dropBoxBusiness, so only valid provider numbers may be passed.
bool& CloudSelectionDlg::Choice(int index) {
    switch (index) {
        case CloudProviderManager::kDropBox: return dropBox;
        case CloudProviderManager::kGoogleDrive: return googleDrive;
        case CloudProviderManager::kOneDrive: return oneDrive;
        default: return dropBoxBusiness;
    }
}

// Records the state that Toggle tests later and repaints the button at its present size.
void CloudSelectionDlg::ShowPicture(int index, Picture picture) {
    m_shown[index] = picture;
    wxBitmapButton* b = m_buttons[index];
    const wxBitmap bmp = DrawProvider(index, picture, b->GetBitmap().GetSize());
    b->SetBitmap(bmp);
    // The same bitmap serves the disabled state, so a button for a missing client shows the face
    // painted for it and not a version greyed by the toolkit.
    b->SetBitmapDisabled(bmp);
    b->Refresh();
}

void CloudSelectionDlg::ShowProviderStates() {
    // Detected afresh each time the dialog opens.
    for (int i = 0; i < 4; ++i) {
        const bool on = CloudProviderSettingOn(i);
        // Detection decides the picture and whether the button works, while the setting alone
        // decides the flag. A service that is switched on but not found shows as not installed,
        // and its flag is still true.
        if (CloudProviderManager::CreateProvider(i)->Detect()) {
            ShowPicture(i, on ? Picture::On : Picture::Off);
        } else {
            ShowPicture(i, Picture::NotInstalled);
            m_buttons[i]->Disable();
        }
        // Whether or not the client was found: OK then changes nothing for it.
        Choice(i) = on;
    }
}

// Changes the flag and the picture and stores no setting. The flag before the click picks the new
// picture, so the flip comes last: false shows On and becomes true, and the next click shows Off
// and makes it false again.
void CloudSelectionDlg::Toggle(int index) {
    if (m_shown[index] == Picture::NotInstalled) return;
    bool& chosen = Choice(index);
    ShowPicture(index, chosen ? Picture::Off : Picture::On);
    chosen = !chosen;
}

// When a scaled font can't be made, the text keeps the font it already has.
void CloudSelectionDlg::LayoutForDpi() {
    wxFont heading, description;
    if (CreateDpiScaledFont(heading, 22)) m_heading->SetFont(heading.Bold());
    if (CreateDpiScaledFont(description, 16)) m_description->SetFont(description);
}

}  // namespace Tresora::UI

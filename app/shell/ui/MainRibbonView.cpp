/*
 * Turns a RibbonModel into a ribbon bar of two pages, with a round of menus behind a separate
 * application button. The constructor builds the model first, then the controls from it; LayOut
 * then realises the bar and fits the panel's height to it. Later changes go through the model,
 * after which the library page is torn down and filled again. The list of button bars with their
 * command ids ties the two together: filling a page adds to it, a rebuild drops the old entries,
 * and UpdateButtons walks it to enable or disable commands.
 */
#include "app/shell/ui/MainRibbonView.h"

#include <wx/bmpbuttn.h>
#include <wx/menu.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <memory>

#include "app/shell/CommandIds.h"
#include "app/shell/ui/ShellUiResources.h"
#include "core/ui/MenuPictures.h"

using namespace Tresora::Shell;

namespace Tresora::UI {

namespace {

// The text is taken as UTF-8; bytes that are not valid UTF-8 give an empty wxString.
wxString Wx(const CString& s) { return wxString::FromUTF8(s); }

// Colours left unset are invalid wxColours, which SetLookArt reads as "keep the art provider's own
// colours".
struct LookScheme {
    int art;  // 0 default, 1 AUI, 2 MSW
    wxColour primary, secondary, tertiary;
};

// Maps a look number to its art and colours. Numbers without a case, 217 among them, get the grey
// default scheme. Look 212 reads the system colours at the time of the call, so a later change of
// system colours shows only after the look is applied again.
LookScheme SchemeOf(int look) {
    switch (look) {
    case 210: return {0, {}, {}, {}};
    case 211: return {1, {}, {}, {}};
    case 212:
        return {2, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE),
                wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT),
                wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)};
    case 213: return {2, {0x9E, 0xBE, 0xF5}, {0xF9, 0xC6, 0x6B}, {0xE3, 0xEF, 0xFF}};
    case 214: return {2, {0xD4, 0xD0, 0xC8}, {0x31, 0x6A, 0xC5}, {0xF7, 0xF6, 0xF3}};
    case 215: return {2, {0xC3, 0xD9, 0xFF}, {0x7E, 0xB4, 0xEA}, {0xE7, 0xEF, 0xFF}};
    case 216: return {2, {0x53, 0x53, 0x53}, {0xFF, 0xC2, 0x4A}, {0xDB, 0xDB, 0xDB}};
    case 218: return {2, {0xC3, 0xE4, 0xE4}, {0x4C, 0x9E, 0x9E}, {0xEC, 0xF6, 0xF6}};
    default: return {2, {0xD0, 0xD4, 0xDA}, {0x7A, 0x8C, 0xA4}, {0xF2, 0xF4, 0xF6}};
    }
}

}  // namespace

MainRibbonView::MainRibbonView(wxWindow* parent, const RibbonState& state, int look)
    : wxPanel(parent, wxID_ANY), m_model(RibbonModel::Build(state)) {
    // The two flags multiplied by 0 add no bits, so the bar has the horizontal flow and the page
    // and panel settings named without a factor, but neither extension buttons nor a toggle
    // button.
    m_ribbon = new wxRibbonBar(this, CommandId(59398), wxDefaultPosition, wxDefaultSize,
                               wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS |
                                   wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS * 0 |
                                   wxRIBBON_BAR_SHOW_TOGGLE_BUTTON * 0);
    m_appButton = new wxBitmapButton(this, kAppButtonId, LoadShellBitmap("app-button-45.png"),
                                     wxDefaultPosition, wxSize(45, 45), wxBORDER_NONE);
    m_appButton->SetToolTip(Wx(m_model.applicationButton.tooltip));
    m_appButton->SetCursor(wxCursor(wxCURSOR_HAND));
    m_appButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowApplicationMenu(); });
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_appButton, 0, wxALIGN_TOP | wxALL, 2);
    row->Add(m_ribbon, 1, wxEXPAND);
    SetSizer(row);

    // The look's art before the pages: they, their panels and buttons take the bar's.
    SetLookArt(look);
    m_libraryPage = new wxRibbonPage(m_ribbon, wxID_ANY, Wx(m_model.library.name));
    m_notesPage = new wxRibbonPage(m_ribbon, wxID_ANY, Wx(m_model.notes.name));
    FillPage(m_libraryPage, m_model.library);
    FillPage(m_notesPage, m_model.notes);
    m_ribbon->SetActivePage(m_model.notesActive ? m_notesPage : m_libraryPage);
}

// Realising comes first because the bar's best height depends on the sizes worked out there. The
// constructor does not do this itself, so call it once the view is built.
void MainRibbonView::LayOut() {
    m_ribbon->Realise();
    FitToBar();
}

// Returns a valid bitmap for the element at the wanted size: its own picture, else the other size
// scaled, else a transparent square.
wxBitmap MainRibbonView::ElementBitmap(const RibbonElement& e, bool large) const {
    // The strips are loaded once, at the first call, and shared by all views; the names in the
    // model of that first view decide which ones.
    static const wxBitmap smallStrip = LoadShellBitmap(std::string_view(m_model.images.smallStrip));
    static const wxBitmap largeStrip = LoadShellBitmap(std::string_view(m_model.images.largeStrip));
    const int smallSize = m_model.images.smallSize, largeSize = m_model.images.largeSize;
    wxBitmap picture;
    if (large) {
        picture = StripPicture(largeStrip, e.largeImage, largeSize);
        if (!picture.IsOk() && e.smallImage >= 0)
            picture = wxBitmap(StripPicture(smallStrip, e.smallImage, smallSize)
                                   .ConvertToImage()
                                   .Scale(largeSize, largeSize, wxIMAGE_QUALITY_HIGH));
    } else {
        picture = StripPicture(smallStrip, e.smallImage, smallSize);
        if (!picture.IsOk() && e.largeImage >= 0)
            picture = wxBitmap(StripPicture(largeStrip, e.largeImage, largeSize)
                                   .ConvertToImage()
                                   .Scale(smallSize, smallSize, wxIMAGE_QUALITY_HIGH));
    }
    if (!picture.IsOk()) {
        const int size = large ? largeSize : smallSize;
        // Alpha 0 on every pixel makes the square invisible, while the button or menu entry still
        // gets a bitmap of the expected size.
        wxImage blank(size, size);
        blank.InitAlpha();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) blank.SetAlpha(x, y, 0);
        picture = wxBitmap(blank);
    }
    return picture;
}

// Appends to what the page already holds, so a page to be filled again must be emptied first. The
// window parents own the panels and bars.
void MainRibbonView::FillPage(wxRibbonPage* page, const RibbonPage& model) {
    for (const RibbonPanel& panelModel : model.panels) {
        auto* panel = new wxRibbonPanel(page, wxID_ANY, Wx(panelModel.name), wxNullBitmap,
                                        wxDefaultPosition, wxDefaultSize,
                                        wxRIBBON_PANEL_NO_AUTO_MINIMISE);
        // One button bar per panel: the ribbon then sizes its buttons by the room it has.
        // (A gap between groups of a panel is not drawn: the bar has none.)
        auto* bar = new wxRibbonButtonBar(panel, wxID_ANY);
        // UpdateButtons reaches buttons only through this entry; the loop below adds ids to it
        // through back(), so no other bar may be pushed in between.
        m_buttonBars.push_back({page, bar, {}});
        for (const RibbonElement& e : panelModel.elements) {
            if (e.kind == RibbonElement::Kind::Separator) continue;
            const wxBitmap large = ElementBitmap(e, true), small = ElementBitmap(e, false);
            const wxString text = Wx(e.text), help = Wx(e.tooltip);
            // A Menu element opens its list wherever it is clicked. Another element with items
            // becomes a hybrid, whose main part runs the command and whose arrow opens the list.
            if (e.kind == RibbonElement::Kind::Menu)
                bar->AddDropdownButton(e.id, text, large, help);
            else if (!e.items.empty())
                bar->AddHybridButton(e.id, text, large, help);
            else
                bar->AddButton(e.id, text, large, small, wxNullBitmap, wxNullBitmap,
                               wxRIBBON_BUTTON_NORMAL, help);
            // Without a picture of its own in the large strip, the button stops at medium size, so
            // the scaled-up small picture is not shown large.
            if (e.largeImage < 0) bar->SetButtonMaxSizeClass(e.id, wxRIBBON_BUTTONBAR_BUTTON_MEDIUM);
            m_buttonBars.back().ids.push_back(e.id);
        }
    }
}

void MainRibbonView::RebuildLibraryPage() {
    // The entries go before the windows do, since they hold plain pointers to bars that
    // DestroyChildren deletes. The new buttons start enabled until UpdateButtons runs again.
    std::erase_if(m_buttonBars, [this](const BarIds& b) { return b.page == m_libraryPage; });
    m_libraryPage->DestroyChildren();
    FillPage(m_libraryPage, m_model.library);
    m_libraryPage->Realize();
    LayOut();
}

void MainRibbonView::FitToBar() {
    // The floor of 49 is the 45-pixel application button plus its 2-pixel border above and below.
    // A bar with a best height of 30 still gives 49, one of 120 gives 120.
    SetMinSize(wxSize(-1, std::max(m_ribbon->GetBestSize().y, 49)));
    Layout();
    GetParent()->Layout();
}

// Searches depth first through the library page, the notes page and then the application menu; the
// first match wins, and null means no element has the id. The pointer leads into the model, so do
// not keep it across a change of the model.
const RibbonElement* MainRibbonView::FindElement(int id) const {
    // A named std::function lets the lambda call itself for nested items.
    std::function<const RibbonElement*(const std::vector<RibbonElement>&)> find =
        [&](const std::vector<RibbonElement>& elements) -> const RibbonElement* {
        for (const RibbonElement& e : elements) {
            if (e.kind != RibbonElement::Kind::Separator && e.id == id) return &e;
            if (const RibbonElement* inner = find(e.items)) return inner;
        }
        return nullptr;
    };
    for (const RibbonPage* page : {&m_model.library, &m_model.notes})
        for (const RibbonPanel& panel : page->panels)
            if (const RibbonElement* e = find(panel.elements)) return e;
    return find(m_model.applicationMenu);
}

// The caller owns the returned menu; submenus made by the recursion belong to their parent entry
// and are deleted with it.
wxMenu* MainRibbonView::MakeMenu(const std::vector<RibbonElement>& items) const {
    auto* menu = new wxMenu;
    for (const RibbonElement& item : items) {
        if (item.kind == RibbonElement::Kind::MenuSeparator) {
            menu->AppendSeparator();
            continue;
        }
        wxMenuItem* entry;
        if (item.kind == RibbonElement::Kind::Menu)
            entry = new wxMenuItem(menu, item.id, Wx(item.text), Wx(item.tooltip), wxITEM_NORMAL,
                                   MakeMenu(item.items));
        else
            entry = new wxMenuItem(menu, item.id, Wx(item.text), Wx(item.tooltip));
        // The picture is set before the entry is appended, as wxGTK needs it by then.
        entry->SetBitmap(ElementBitmap(item, false));
        menu->Append(entry);
    }
    ShowMenuPictures(*menu);
    return menu;
}

wxMenu* MainRibbonView::MakeApplicationMenu() const {
    auto* menu = new wxMenu;
    static const wxBitmap strip = LoadShellBitmap("appmenu-16.png");
    for (const RibbonElement& e : m_model.applicationMenu) {
        auto* entry = new wxMenuItem(menu, e.id, Wx(e.text));
        entry->SetBitmap(StripPicture(strip, e.smallImage, 16));
        menu->Append(entry);
    }
    ShowMenuPictures(*menu);
    return menu;
}

void MainRibbonView::ShowApplicationMenu() {
    // PopupMenu does not take the menu over and returns only after it closes, so the pointer can
    // free it here. The offset of the button's height opens it just below the button.
    std::unique_ptr<wxMenu> menu(MakeApplicationMenu());
    m_appButton->PopupMenu(menu.get(), 0, m_appButton->GetSize().y);
}

void MainRibbonView::ShowChangePasswordButton(bool show) {
    // When the model returns false the page stays as it is, which keeps the buttons' enabled
    // states.
    if (m_model.ShowChangePasswordButton(show)) RebuildLibraryPage();
}

void MainRibbonView::ShowNewVersionButton() {
    m_model.AddNewVersionPanel();
    RebuildLibraryPage();
}

// Asks once for each recorded button id; entries inside dropdown lists are not recorded and so are
// not touched.
void MainRibbonView::UpdateButtons(const std::function<bool(int id)>& enabled) {
    for (const BarIds& b : m_buttonBars)
        for (int id : b.ids) b.bar->EnableButton(id, enabled(id));
}

// Returns the zero-based page index, 0 for the library page and 1 for the notes page by order of
// creation. An unknown label gives -1 and leaves the active page alone.
int MainRibbonView::ActivatePage(const CString& label) {
    for (size_t i = 0; i < m_ribbon->GetPageCount(); ++i) {
        wxRibbonPage* page = m_ribbon->GetPage(int(i));
        if (page->GetLabel().utf8_string() != label) continue;
        m_ribbon->SetActivePage(page);
        return int(i);
    }
    return -1;
}

void MainRibbonView::SetLookArt(int look) {
    const LookScheme scheme = SchemeOf(look);
    wxRibbonArtProvider* art = scheme.art == 0   ? static_cast<wxRibbonArtProvider*>(new wxRibbonDefaultArtProvider)
                               : scheme.art == 1 ? static_cast<wxRibbonArtProvider*>(new wxRibbonAUIArtProvider)
                                                 : new wxRibbonMSWArtProvider;
    if (scheme.primary.IsOk()) art->SetColourScheme(scheme.primary, scheme.secondary, scheme.tertiary);
    // The bar takes ownership of the provider and deletes the one it had.
    m_ribbon->SetArtProvider(art);
    if (scheme.primary.IsOk()) SetBackgroundColour(art->GetColour(wxRIBBON_ART_TAB_CTRL_BACKGROUND_COLOUR));
}

void MainRibbonView::ApplyLook(int look) {
    SetLookArt(look);
    LayOut();
}

}  // namespace Tresora::UI

#pragma once
// The properties of one library file in a read-only grid; for an encrypted file its trailer's
// values and, after its password, its original name.
#include <wx/dialog.h>

#include "app/accounts/FileProperties.h"
#include "platform/CString.h"

class wxButton;
class wxPropertyGrid;

namespace Tresora::Security {
class CredentialCache;
}

namespace Tresora::UI {

class PropertiesDlg : public wxDialog {
public:
    PropertiesDlg(wxWindow* parent, Tresora::Security::CredentialCache* cache,
                  const CString& folder, const CString& fileName);
    ~PropertiesDlg() override;

    void OnViewFilename();
    wxPropertyGrid* Grid() const { return m_grid; }
    wxButton* ViewButton() const { return m_view; }
    const Tresora::Accounts::FileProperties& Properties() const { return m_properties; }

private:
    Tresora::Security::CredentialCache* m_cache;
    CString m_path;
    Tresora::Accounts::FileProperties m_properties;
    wxPropertyGrid* m_grid = nullptr;
    wxButton* m_view = nullptr;
};

}  // namespace Tresora::UI

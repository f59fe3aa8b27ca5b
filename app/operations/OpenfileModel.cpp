#include "app/operations/OpenfileModel.h"

namespace Tresora::Operations {

bool OpenfileModel::WantsSession(const CString& path, const CString& password) {
    return path.size() > 1 && password.size() > 1;
}

OpenfileModel::OpenfileModel(CString path, CString password)
    : m_open(std::move(path)), m_password(std::move(password)) {}

OpenfileModel::~OpenfileModel() { Platform::SecureWipe(m_password); }

bool OpenfileModel::RunOnce(const std::function<bool(const CString&, CString)>& session) {
    if (m_ran) return false;
    m_ran = true;
    CString password = m_password;
    Platform::SecureWipe(m_password);
    m_open.Open(password, session);
    Platform::SecureWipe(password);
    return true;
}

}  // namespace Tresora::Operations

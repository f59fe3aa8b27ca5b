#include "app/operations/OpenfileModel.h"

namespace Tresora::Operations {

bool OpenfileModel::WantsSession(const CString& path, const CString& password) {
    return path.size() > 1 && password.size() > 1;
}

OpenfileModel::OpenfileModel(CString path, Platform::Secret password)
    : m_open(std::move(path)), m_password(std::move(password)) {}

bool OpenfileModel::RunOnce(const std::function<bool(const CString&, Platform::Secret)>& session) {
    if (m_ran) return false;
    m_ran = true;
    // The session takes the password over: this model keeps no copy meanwhile.
    m_open.Open(std::move(m_password), session);
    return true;
}

}  // namespace Tresora::Operations

#pragma once
#include <string>

namespace TestSupport {

// A fresh folder below the test's private temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Whole-file helpers for tests.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);

// The temporary root that HOME and the XDG folders point into for this process.
const std::string& TestRoot();

// Runs fn in a forked child that has dropped root to the "nobody" user (no-op change when
// not root); returns the child's exit status, or -1 when it died by a signal.
int RunAsUnprivileged(int (*fn)(void*), void* arg);

}  // namespace TestSupport

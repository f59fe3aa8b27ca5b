#include "core/net/SendFileTo.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Process.h"

namespace Tresora::Utils {

bool SendFileTo::SendMail(void* /*parentWindow*/, const CString& path, const CString& subject) {
    if (path.empty()) return false;
    std::error_code ec;
    CString absolute = std::filesystem::absolute(path, ec).string();
    if (ec) return false;
    // The arguments are UTF-8; xdg-email refuses an empty subject, so none is passed then.
    std::vector<CString> argv = {"xdg-email", "--utf8"};
    if (!subject.empty()) {
        argv.push_back("--subject");
        argv.push_back(subject);
    }
    argv.push_back("--attach");
    argv.push_back(absolute);
    return Tresora::Platform::RunProcess(argv) == 0;
}

}  // namespace Tresora::Utils

// Built only into libPortico.so. The library carries its own hidden copy of the core, whose
// message seam would otherwise answer on the console: its boxes become wx message boxes.
#include "core/ui/WxPrompt.h"

namespace {

const bool g_promptInstalled = [] {
    Tresora::UI::InstallWxPrompt();
    return true;
}();

}  // namespace

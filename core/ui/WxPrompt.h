#pragma once
// The windowed side of the prompt seam: message boxes on the GUI thread.
#include <memory>

#include "platform/Prompt.h"

class wxWindow;

namespace Tresora::UI {

// The title of every message box of the suite when the caller gives none.
using Tresora::Platform::kProductTitle;

// Shows each request as a modal message box. Requests from other threads are handed to the
// GUI thread and wait for the answer there; without a running application they get the
// negative answer (No, Cancel, or Ok where that is the only button).
class WxPrompt : public Tresora::Platform::Prompt {
public:
    Tresora::Platform::PromptAnswer Show(const Tresora::Platform::PromptRequest& request) override;
};

// Installs a WxPrompt as the process's prompt; returns the previous one.
std::shared_ptr<Tresora::Platform::Prompt> InstallWxPrompt();

}  // namespace Tresora::UI

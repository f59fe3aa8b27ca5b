/*
 * Routes messages and questions to one process-wide prompt and supplies the console and scripted
 * kinds. SetPrompt swaps the pointer in Slot and ShowPrompt copies it, both under g_promptMutex;
 * the prompt itself then runs outside that lock. The slot starts with a ConsolePrompt and is never
 * null. ScriptedPrompt guards its own queue and record with a separate mutex.
 */
#include "platform/Prompt.h"

#include <stdio.h>
#include <unistd.h>

#include <iostream>
#include <string>

namespace Tresora::Platform {

namespace {
std::mutex g_promptMutex;
// Built at first use, so a prompt can be shown or installed even while other globals are still
// being constructed. Callers hold g_promptMutex while they use the reference.
std::shared_ptr<Prompt>& Slot() {
    static std::shared_ptr<Prompt> slot = std::make_shared<ConsolePrompt>();
    return slot;
}

// The answer when nobody can be asked. YesNoCancel falls under the default and gives No, not
// Cancel.
PromptAnswer Negative(PromptButtons b) {
    switch (b) {
        case PromptButtons::Ok: return PromptAnswer::Ok;
        case PromptButtons::OkCancel:
        case PromptButtons::RetryCancel: return PromptAnswer::Cancel;
        default: return PromptAnswer::No;
    }
}
}  // namespace

std::shared_ptr<Prompt> SetPrompt(std::shared_ptr<Prompt> p) {
    std::lock_guard<std::mutex> lock(g_promptMutex);
    // Replacing null here is what lets ShowPrompt call through the pointer unchecked.
    if (!p) p = std::make_shared<ConsolePrompt>();
    std::shared_ptr<Prompt> previous = Slot();
    Slot() = std::move(p);
    return previous;
}

PromptAnswer ShowPrompt(const CString& text, const CString& title, PromptIcon icon,
                        PromptButtons buttons) {
    std::shared_ptr<Prompt> p;
    {
        std::lock_guard<std::mutex> lock(g_promptMutex);
        p = Slot();
    }
    // The lock is released by now: Show may wait long for the user, and a prompt that itself
    // called SetPrompt or ShowPrompt would deadlock. The copied pointer keeps the prompt alive if
    // another thread replaces it meanwhile.
    return p->Show(PromptRequest{text, title, icon, buttons});
}

PromptAnswer ConsolePrompt::Show(const PromptRequest& r) {
    if (!r.title.empty()) fprintf(stderr, "%s: ", r.title.c_str());
    fprintf(stderr, "%s\n", r.text.c_str());
    if (r.buttons == PromptButtons::Ok) return PromptAnswer::Ok;
    // Without a terminal nothing is read, so data piped to the program stays untouched.
    if (!isatty(STDIN_FILENO)) return Negative(r.buttons);
    const char* choices = "";
    switch (r.buttons) {
        case PromptButtons::OkCancel: choices = "[o]k/[c]ancel"; break;
        case PromptButtons::YesNo: choices = "[y]es/[n]o"; break;
        case PromptButtons::YesNoCancel: choices = "[y]es/[n]o/[c]ancel"; break;
        case PromptButtons::RetryCancel: choices = "[r]etry/[c]ancel"; break;
        case PromptButtons::YesNoHelp: choices = "[y]es/[n]o/[h]elp"; break;
        default: break;
    }
    for (;;) {
        fprintf(stderr, "%s? ", choices);
        fflush(stderr);
        std::string line;
        // End of input has to leave the loop, or the question would repeat for ever.
        if (!std::getline(std::cin, line)) return Negative(r.buttons);
        // Only the first letter counts, in either case: "Yes" gives y. An empty line gives 0,
        // which matches no choice, so the question is asked again. The cast is needed because
        // tolower is undefined for negative values.
        char c = line.empty() ? 0 : char(tolower((unsigned char)line[0]));
        switch (r.buttons) {
            case PromptButtons::OkCancel:
                if (c == 'o') return PromptAnswer::Ok;
                if (c == 'c') return PromptAnswer::Cancel;
                break;
            case PromptButtons::YesNo:
            case PromptButtons::YesNoCancel:
                if (c == 'y') return PromptAnswer::Yes;
                if (c == 'n') return PromptAnswer::No;
                // The two button sets share this branch; for plain YesNo a c is no answer and the
                // question repeats.
                if (c == 'c' && r.buttons == PromptButtons::YesNoCancel) return PromptAnswer::Cancel;
                break;
            case PromptButtons::YesNoHelp:
                if (c == 'y') return PromptAnswer::Yes;
                if (c == 'n') return PromptAnswer::No;
                if (c == 'h') return PromptAnswer::Help;
                break;
            case PromptButtons::RetryCancel:
                if (c == 'r') return PromptAnswer::Retry;
                if (c == 'c') return PromptAnswer::Cancel;
                break;
            default: return PromptAnswer::Ok;
        }
    }
}

PromptAnswer ScriptedPrompt::Show(const PromptRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before an answer is chosen, so requests met by the fallback are counted too.
    m_requests.push_back(request);
    if (m_answers.empty()) return m_fallback;
    PromptAnswer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

void ScriptedPrompt::Queue(PromptAnswer a) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(a);
}

std::vector<PromptRequest> ScriptedPrompt::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy, so a test can go through it while other threads still show prompts.
    return m_requests;
}

size_t ScriptedPrompt::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

}  // namespace Tresora::Platform

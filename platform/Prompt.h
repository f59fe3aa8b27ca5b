#pragma once
// The one way core code shows a message or asks a question. A GUI program installs a
// windowed prompt, the command-line tool the console one, tests a scripted one.
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/CString.h"

namespace Tresora::Platform {

// The product's title: the title of every message box of the suite when the caller gives
// none, and the name the windows and texts show.
inline constexpr const char* kProductTitle = "Tresora 2 Professional";

enum class PromptIcon { None, Information, Warning, Exclamation, Error, Question };
// YesNoHelp: a Help button beside Yes and No; Help answers that the user asked for help.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, YesNoHelp };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry, Help };

struct PromptRequest {
    CString text;
    CString title;
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer Show(const PromptRequest& request) = 0;
};

// Installs p (nullptr restores the console prompt); returns the previous one.
std::shared_ptr<Prompt> SetPrompt(std::shared_ptr<Prompt> p);

// Shows a request through the prompt in force (a console prompt until a program installs
// another).
PromptAnswer ShowPrompt(const CString& text, const CString& title,
                        PromptIcon icon = PromptIcon::Information,
                        PromptButtons buttons = PromptButtons::Ok);

// Writes to standard error; asks on the terminal when standard input is one, otherwise
// answers No (or Cancel, or Ok where that is the only button).
class ConsolePrompt : public Prompt {
public:
    PromptAnswer Show(const PromptRequest& request) override;
};

// Records every request and answers from a queue; with the queue empty it answers the
// default. Thread-safe.
class ScriptedPrompt : public Prompt {
public:
    explicit ScriptedPrompt(PromptAnswer fallback = PromptAnswer::Ok) : m_fallback(fallback) {}
    PromptAnswer Show(const PromptRequest& request) override;
    void Queue(PromptAnswer a);
    std::vector<PromptRequest> Requests() const;
    size_t Count() const;

private:
    mutable std::mutex m_mutex;
    std::deque<PromptAnswer> m_answers;
    std::vector<PromptRequest> m_requests;
    PromptAnswer m_fallback;
};

// Installs a prompt for the life of a scope and puts the previous one back.
class ScopedPrompt {
public:
    explicit ScopedPrompt(std::shared_ptr<Prompt> p) : m_previous(SetPrompt(std::move(p))) {}
    ~ScopedPrompt() { SetPrompt(m_previous); }
    ScopedPrompt(const ScopedPrompt&) = delete;
    ScopedPrompt& operator=(const ScopedPrompt&) = delete;

private:
    std::shared_ptr<Prompt> m_previous;
};

}  // namespace Tresora::Platform

#pragma once
// Checks and parses the arguments of Tresora2CL into a CommandOptions record.
//
// The mode switches "-e", "-d" and "-s" are whole arguments. The value switches carry their
// value in the rest of the argument ("-pmy pass", "-file/home/me/a.txt"); "-file" and
// "-folder" also take it after a colon ("-file:/home/me/a.txt"). Any other argument is an
// error that names it.
#include <memory>
#include <vector>

#include "cltool/CommandOptions.h"
#include "platform/CString.h"
#include "platform/WipedBytes.h"

namespace Tresora {

// The words of the command line, wiped when they go: one of them may be the password.
using Arguments = std::vector<Platform::WipedText>;

class Parse {
public:
    // Mode numbers.
    enum { ModeEncrypt = 0, ModeDecrypt = 1, ModeShred = 2, ModeNone = 3 };

    Parse(std::unique_ptr<CommandOptions> options, const Arguments* arguments,
          int mode)
        : m_options(std::move(options)), m_arguments(arguments), m_mode(mode) {}
    virtual ~Parse() = default;
    Parse(const Parse&) = delete;
    Parse& operator=(const Parse&) = delete;

    virtual void ReadOptions() = 0;
    // True when the arguments name a mode, a password where one is needed, and at least one
    // file or folder; otherwise prints the reason to standard output and returns false.
    virtual bool CheckArguments() = 0;

    CommandOptions& Options() { return *m_options; }
    int Mode() const { return m_mode; }
    // After a successful check: no "-p" was given for an encryption or decryption, and the
    // password is to be asked on the terminal.
    bool PasswordToAsk() const { return m_passwordToAsk; }

protected:
    std::unique_ptr<CommandOptions> m_options;
    const Arguments* m_arguments;
    int m_mode;
    bool m_passwordToAsk = false;
};

class StringParser : public Parse {
public:
    // interactive: standard input is a terminal, so a missing password can be asked for.
    StringParser(std::unique_ptr<CommandOptions> options, const Arguments* arguments,
                 bool interactive = false)
        : Parse(std::move(options), arguments, ModeNone), m_interactive(interactive) {}

    void ReadOptions() override;
    bool CheckArguments() override;

private:
    bool m_interactive;
};

}  // namespace Tresora

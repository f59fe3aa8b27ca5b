#include "cltool/ConsolePassword.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace Tresora::Console {

namespace {

// The terminal's settings before echo was turned off, put back by a signal that ends the
// program in the middle of the question.
struct termios g_saved;
volatile sig_atomic_t g_echoOff = 0;

void RestoreAndRaise(int sig) {
    if (g_echoOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    signal(sig, SIG_DFL);
    raise(sig);
}

class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
        struct termios quiet = g_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            struct sigaction sa {};
            sa.sa_handler = RestoreAndRaise;
            sigaction(sig, &sa, &m_previous[Index(sig)]);
        }
        g_echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (g_echoOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
        g_echoOff = 0;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &m_previous[Index(sig)], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static int Index(int sig) {
        switch (sig) {
            case SIGINT: return 0;
            case SIGTERM: return 1;
            case SIGHUP: return 2;
            default: return 3;
        }
    }
    struct sigaction m_previous[4] {};
};

}  // namespace

bool ReadPassword(const char* prompt, Tresora::Platform::Secret& password) {
    password.Clear();
    if (!isatty(STDIN_FILENO)) return false;
    fflush(stdout);
    // Echo goes off before the question shows, so nothing typed after it can be seen.
    EchoOff quiet;
    fputs(prompt, stderr);
    fflush(stderr);
    return Tresora::Platform::ReadSecretLine(STDIN_FILENO, password);
}

bool ReadPasswordLine(Tresora::Platform::Secret& password) {
    password.Clear();
    if (isatty(STDIN_FILENO)) return false;
    return Tresora::Platform::ReadSecretLine(STDIN_FILENO, password);
}

}  // namespace Tresora::Console

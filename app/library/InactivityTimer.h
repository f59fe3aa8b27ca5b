#pragma once
// The timer that locks the library after the user was idle too long. Nothing may lock the
// library while an operation runs, so the view stops it for the length of every busy scope.
namespace Tresora::UI {

class InactivityTimer {
public:
    virtual ~InactivityTimer() = default;
    virtual void Stop() = 0;
    // Starts it again when the time-out setting is on.
    virtual void Restart() = 0;
};

}  // namespace Tresora::UI

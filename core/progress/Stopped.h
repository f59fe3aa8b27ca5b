#pragma once
// Long work on one file (a cipher's pass over a large body, a re-key) asks between its chunks
// whether the run it belongs to is to stop, and ends by this exception when it is: the file's
// output is discarded and its source stays as it was.
#include <exception>
#include <functional>

namespace Tresora {

// True when the work is to stop; read from the thread doing the work, as cheap as a flag.
using StopCheck = std::function<bool()>;

class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was stopped."; }
};

}  // namespace Tresora

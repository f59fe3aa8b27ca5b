#pragma once
// Independent pieces of work spread over a few threads, for steps whose time goes to system
// calls that run in parallel (files in different folders) rather than to the processor.
#include <cstddef>
#include <functional>

namespace Tresora::Platform {

// Calls work(i) once for every i below count: on the calling thread and on up to threads - 1
// helpers, each taking the next piece when it is done with one. When helpers cannot be
// started the calling thread does it all. The first exception a piece throws is thrown here
// once every thread has stopped; pieces not begun by then are not run.
void RunConcurrently(size_t count, size_t threads, const std::function<void(size_t)>& work);

// Threads for file-system steps over many small files: the processors there are, at most 4.
size_t FileStepThreads();

}  // namespace Tresora::Platform

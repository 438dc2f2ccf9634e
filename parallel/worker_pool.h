// Threads kept for the life of the process, for the parallel writers and the file check.
//
// Starting a thread costs tens of microseconds, and far more while other threads fault in memory
// (both take the address space's lock), so a conversion that starts fifteen threads of its own
// spends longer starting them than encoding. The pool starts its threads once, from a thread of
// its own, while the caller goes on (reading the file, say), and keeps them.
#pragma once

#include <cstdint>
#include <functional>

namespace pellmire {

// Makes sure that `threads` threads can work at once, the caller's among them: starts up to
// threads - 1 workers in the background (never fewer than there are) and returns at once.
void PrepareWorkers(std::int32_t threads);

// Runs `task` up to `copies` times at once, each copy on a worker, while the calling thread runs
// `own`; when `own` returns, copies that no worker has started are dropped and the call waits
// for the running ones. So `own` must be able to finish the whole work alone (a copy may never
// run: the workers may all be busy, or none could be started). An exception thrown by `own`, or
// else the first one a copy threw, is passed on once every copy has finished; a copy that throws
// ends only itself.
void RunBeside(std::int32_t copies, const std::function<void()>& task, const std::function<void()>& own);

}  // namespace pellmire

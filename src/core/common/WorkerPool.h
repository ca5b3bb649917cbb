#pragma once
// The program's compute threads: one pool of helper threads that lives as
// long as the program, shared by every parallel computation (the synthetic-
// aperture kernel, the planes of a volume, the conversion of long runs of
// sample lines). Starting threads for every run cost a run its first
// milliseconds and left each new thread to fault in its own memory; helpers
// that stay keep both warm.
#include <functional>

namespace calderix {

// Runs work(worker) on up to `threads` threads at once, the caller's own
// among them (worker 0; helpers get 1, 2, … in the order they start), and
// returns when every call that started has returned. The calls must share
// their work through counters of the caller's: a call may find nothing left
// to do, and the caller's call alone must be able to do it all, because a
// helper that has not started by the time the caller's call returns is not
// started at all (a pool busy with another computation never holds a run
// up). An exception thrown by any call is rethrown here once all have ended.
void RunOnWorkers(unsigned threads, const std::function<void(unsigned worker)>& work);

// The helper threads started so far (they never end before the program).
unsigned WorkerPoolHelpers();

// The cores this process may run on (its affinity, as `taskset` sets it;
// the processor's count where the system does not say), at least 1.
unsigned AvailableCores();

}  // namespace calderix

// One pool of worker threads for the whole program's loading work. Loops are split over the
// pool and the calling thread together, so a loop on a one-core machine simply runs in place.
#pragma once

#include <cstdint>
#include <functional>

// Processors this process may run on (its affinity mask, so `taskset` is obeyed), at least 1.
int32_t UsableProcessorCount();
// Runs body(0) ... body(count - 1), spread over the pool's workers and the caller, and returns
// when every call has returned. The order of the calls is unspecified; a call made from inside
// a body runs its loop on the calling thread.
void ParallelFor(int32_t count, const std::function<void(int32_t)>& body);

// Counts the process's heap allocations through operator new: linking vae_test_alloc replaces the
// global allocation functions, so a test can show that a stretch of code allocates nothing.
// Allocations that go straight to malloc (the GL driver's, for one) are not counted.
#pragma once

#include <cstdint>

int64_t AllocationCount();

// Whether the count moves for an allocation made on purpose: without that, a count that stays
// put would prove nothing.
bool CounterSeesAllocations();

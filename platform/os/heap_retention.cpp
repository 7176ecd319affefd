#include "platform/os/heap_retention.h"

#include <malloc.h>

namespace {

// Above what one frame frees: memory beyond it still goes back.
constexpr int kRetainedBytes = 256 << 20;

}  // namespace

void RetainFreedHeap() { mallopt(M_TRIM_THRESHOLD, kRetainedBytes); }

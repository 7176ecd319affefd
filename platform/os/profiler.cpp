/*
 * Sums cycles or amounts into a fixed table that is indexed by arithmetic on a name, with no
 * search. Begin, End and Count all go through SlotOf, which also watches for a second name. A slot
 * takes its printed name, and its kind of section or counter, while its count is still 0, and
 * Print picks the row layout from that kind. An unused slot is all zeros, so Reset only has to
 * clear the table.
 */
#include "platform/os/profiler.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

ProfilerSlot slots[Profiler::kSlots];

// A name other than the one the slot holds: said once per slot. The pointer comparison keeps
// the usual call (the same literal again) free of a string comparison.
void NoteName(ProfilerSlot* slot, const char* name) {
  if (name == slot->lastName) return;
  slot->lastName = name;
  // The stored name is cut to 127 characters, so the comparison stops there too. A slot with no
  // count and no misuse is treated as having no name to compare with yet.
  if (slot->shared || (slot->count == 0 && !slot->misused) || strncmp(slot->name, name, sizeof slot->name - 1) == 0)
    return;
  slot->shared = true;
  printf("Warning: profiler names \"%s\" and \"%s\" share one slot; their figures are added in one row.\n",
         slot->name, name);
}

ProfilerSlot* SlotOf(const char* name) {
  if (!name) return nullptr;
  ProfilerSlot* slot = &slots[Profiler::SlotIndex(name)];
  NoteName(slot, name);
  return slot;
}

void TakeName(ProfilerSlot* slot, const char* name) {
  strncpy(slot->name, name, sizeof slot->name - 1);
  slot->name[sizeof slot->name - 1] = 0;
}

}  // namespace

int32_t Profiler::SlotIndex(const char* name) {
  uint32_t c0 = static_cast<unsigned char>(name[0]);
  // An empty name has no second character to read, so 0 stands in for it. The 48 takes '0' off the
  // first character; the second needs no such step, as 16 * 48 = 768 is a multiple of 256 and
  // vanishes in the mask. "10" gives 49 + 768 - 48 = 769, which is slot 1.
  uint32_t c1 = c0 ? static_cast<unsigned char>(name[1]) : 0;
  return static_cast<int32_t>((c0 + 16 * c1 - 48) & 0xFF);
}

const ProfilerSlot& Profiler::Slot(int32_t index) { return slots[index & 0xFF]; }

uint64_t Profiler::Cycles() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
#endif
}

void Profiler::Begin(const char* name) {
  ProfilerSlot* slot = SlotOf(name);
  if (!slot || slot->misused || slot->counter) return;
  if (slot->running) {
    slot->misused = true;
    return;
  }
  if (slot->count == 0) {
    TakeName(slot, name);
    slot->counter = false;
  }
  slot->count++;
  slot->running = true;
  slot->start = Cycles();
}

void Profiler::End(const char* name) {
  // Read before the slot lookup, as Begin reads the clock last, so that the profiler's own
  // bookkeeping stays out of the sum.
  uint64_t now = Cycles();
  ProfilerSlot* slot = SlotOf(name);
  if (!slot || slot->misused || slot->counter) return;
  if (!slot->running) {
    // Print shows a misused slot even when its count is 0, so the row needs a name.
    if (slot->count == 0) TakeName(slot, name);
    slot->misused = true;
    return;
  }
  slot->running = false;
  slot->total += now - slot->start;
}

void Profiler::Count(const char* name, int32_t amount) {
  ProfilerSlot* slot = SlotOf(name);
  if (!slot) return;
  if (slot->count == 0) {
    TakeName(slot, name);
    slot->counter = true;
  }
  // Wraps instead of overflowing: a counter of polygons over a long run may pass 2^31.
  slot->count = static_cast<int32_t>(static_cast<uint32_t>(slot->count) + static_cast<uint32_t>(amount));
}

void Profiler::Print(FILE* out) {
  fprintf(out, "%-32s %12s %16s %14s\n", "Profile", "count", "total cycles", "mean cycles");
  for (const ProfilerSlot& slot : slots) {
    if (slot.count == 0 && !slot.misused) continue;
    if (slot.counter) {
      fprintf(out, "%-32s %12i\n", slot.name, slot.count);
    } else if (slot.misused) {
      fprintf(out, "%-32s %12i %16s %14s\n", slot.name, slot.count, "misused", "-");
    } else {
      uint64_t mean = slot.count > 0 ? slot.total / static_cast<uint64_t>(slot.count) : 0;
      fprintf(out, "%-32s %12i %16llu %14llu\n", slot.name, slot.count, static_cast<unsigned long long>(slot.total),
              static_cast<unsigned long long>(mean));
    }
  }
}

void Profiler::Reset() { memset(slots, 0, sizeof slots); }

// Profiler: a process-wide table of named timing sections and counters.
//
// The first two characters of a name pick its slot directly ("87Scene Render" is slot
// 8 + 16 * 7 = 120), so Begin, End and Count cost a few instructions and never search or
// allocate; names sharing their slot share a row ("0A" and "01" do: the second character counts
// 16 per step from '0'), and the first time a second name reaches a used slot a warning says
// so, naming both. Sections bracket work with Begin and
// End and sum processor cycles; counters sum amounts given to Count. A Begin while running or
// an End while not running marks the slot misused, and a misused slot ignores further timing,
// so unbalanced brackets cannot produce plausible-looking figures. Single-threaded, not locked.
#pragma once

#include <cstdint>
#include <cstdio>

struct ProfilerSlot {
  int32_t count;  // sections: successful Begins; counters: sum of amounts
  bool running;
  uint64_t start;
  uint64_t total;  // cycles over all Begin-End pairs
  bool misused;
  char name[128];
  bool counter;
  const char* lastName;  // the name of the last call, to tell a second name cheaply
  bool shared;           // a second name has reached this slot
};

class Profiler {
 public:
  static constexpr int32_t kSlots = 256;

  static void Begin(const char* name);
  static void End(const char* name);
  static void Count(const char* name, int32_t amount);

  static int32_t SlotIndex(const char* name);
  static const ProfilerSlot& Slot(int32_t index);
  // Cycle counter: the time-stamp counter on x86, nanoseconds of the monotonic clock elsewhere.
  static uint64_t Cycles();
  // Prints one line per used slot: name, count, total and mean cycles of sections.
  static void Print(FILE* out);
  // Clears every slot (tests; the player never resets).
  static void Reset();
};

// The millisecond timer the main loop and the load time are measured with. It wraps after
// about 49 days; callers subtract ticks as unsigned 32-bit numbers, so a wrap is harmless.
#pragma once

#include <cstdint>

uint32_t TimerMilliseconds();

/*
 * Takes the millisecond ticks from SDL, which counts them from its initialisation.
 */
#include "platform/os/timer.h"

#include <SDL2/SDL.h>

uint32_t TimerMilliseconds() { return SDL_GetTicks(); }

#include "platform/os/display.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

bool OpenDisplay() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0) return true;
  // SDL tries the display servers it knows first; when none answers and no driver was asked
  // for, the offscreen driver still gives a GL context.
  if (!SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0) return true;
  }
  std::printf("Error: no display: %s\n", SDL_GetError());
  return false;
}

bool HasDisplay() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

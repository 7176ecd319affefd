#include "platform/os/fatal.h"

#include <SDL2/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void FatalExit(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
  // Owned by the window that has the focus, so it comes up in front of a fullscreen demo. Without
  // a video subsystem (no display, or before the window exists) the console line is all there is.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Window* owner = SDL_GetKeyboardFocus();
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "The application will now close.",
                             "Critical Warning", owner);
  }
  std::_Exit(1);
}

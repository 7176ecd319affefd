#include "platform/os/fatal.h"

#include <SDL2/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/os/message_box.h"

void FatalExit(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
  // Owned by the window that has the focus, so it comes up in front of a fullscreen demo.
  // Without a display the console line is all there is.
  ShowWarning("Critical Warning", "The application will now close.", SDL_GetKeyboardFocus());
  std::_Exit(1);
}

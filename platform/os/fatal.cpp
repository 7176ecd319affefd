#include "platform/os/fatal.h"

#include <SDL2/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/os/message_box.h"

namespace {

// Set while RunRecoverably runs on this thread.
thread_local int gRecoverable = 0;

// Unwinds from FatalExit to RunRecoverably; nothing else throws or catches it.
struct FatalUnwind {};

}  // namespace

void FatalExit(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
  if (gRecoverable > 0) throw FatalUnwind{};
  // Owned by the window that has the focus, so it comes up in front of a fullscreen demo.
  // Without a display the console line is all there is.
  ShowWarning("Critical Warning", "The application will now close.", SDL_GetKeyboardFocus());
  std::_Exit(1);
}

bool RunRecoverably(bool (*work)(void* context), void* context) {
  ++gRecoverable;
  bool ok = false;
  try {
    ok = work(context);
  } catch (const FatalUnwind&) {
    ok = false;
  }
  --gRecoverable;
  return ok;
}

// The fatal stop of the whole-player target: the player's line, on standard error as the
// target's standard output is closed, then the end of the process with code 0, since refusing
// an unusable file this way is the player's rule, not a fault.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/os/fatal.h"

void FatalExit(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fprintf(stderr, "Fatal stop: ");
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fprintf(stderr, "\n");
  std::_Exit(0);
}

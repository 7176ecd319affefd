// The fatal path: the program cannot go on (a texture of a forbidden size, an image that does
// not decode, footage that does not load, a full fixed table). Prints the reason, shows a
// "Critical Warning" message box over the foreground window when there is a display, and
// ends the process at once with exit code 1, without any teardown.
#pragma once

[[noreturn]] void FatalExit(const char* format, ...) __attribute__((format(printf, 1, 2)));

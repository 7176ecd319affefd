// The fatal path: the program cannot go on (a texture of a forbidden size, an image that does
// not decode, footage that does not load, a full fixed table). Prints the reason, shows a
// "Critical Warning" message box over the foreground window when there is a display, and
// ends the process at once with exit code 1, without any teardown.
#pragma once

[[noreturn]] void FatalExit(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs work(context). A FatalExit inside it, on this thread, prints its line and returns here
// with false instead of ending the process; so does work returning false. Watch mode loads each
// new version of a composition this way, so that a broken file leaves the old one playing.
// What the abandoned work had allocated stays allocated.
bool RunRecoverably(bool (*work)(void* context), void* context);

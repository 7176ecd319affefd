// The program's string table: the demo's name, its loading image, its composition and the
// number of loading-bar steps, compiled in as the resources of the shipped demo. A demo maker's
// own entries (demo_file.h) take the place of the built-in ones.
#pragma once

enum StringId {
  kStringDemoName = 1,
  kStringLoadingImage = 2,
  kStringComposition = 3,
  kStringLoadingSteps = 4,
};

// Copies entry `id` into buffer (at most size - 1 characters and a terminator). Returns the
// number of characters copied, 0 for a missing entry.
int LoadString(int id, char* buffer, int size);
// Replaces entry `id` (1 to 4) for every later LoadString.
void SetString(int id, const char* text);

/*
 * Looks up program strings by id, with text stored at run time taking precedence over the built-in
 * table; a replacement affects only lookups made after it.
 */
#include "app/string_table.h"

#include <cstdio>
#include <cstring>

struct StringEntry {
  int id;
  const char* text;
};

static const StringEntry kStrings[] = {
    {kStringDemoName, "skyloom"},
    {kStringLoadingImage, "C:\\orbalith\\skyl\\gfx\\loading.jpg"},
    {kStringComposition, "C:\\orbalith\\skyl\\test123.vae"},
    {kStringLoadingSteps, "105"},
};

// Entries set at run time, by id, as long as the buffers the entries are read into.
static char gSet[5][260];
static bool gIsSet[5] = {};

void SetString(int id, const char* text) {
  if (id < 1 || id > 4) return;
  std::snprintf(gSet[id], sizeof gSet[id], "%s", text);
  // A flag rather than a length test, so an empty replacement still hides the built-in text.
  gIsSet[id] = true;
}

int LoadString(int id, char* buffer, int size) {
  if (size <= 0) return 0;
  buffer[0] = '\0';
  for (const StringEntry& entry : kStrings) {
    if (entry.id != id) continue;
    // Only ids found in kStrings, 1 to 4, reach this index, so it stays within the five slots.
    const char* text = gIsSet[id] ? gSet[id] : entry.text;
    size_t length = std::strlen(text);
    // Leaves room for the terminator: with size 4, "skyloom" becomes "sky" and 3 is returned.
    if (length > size_t(size - 1)) length = size_t(size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return int(length);
  }
  return 0;
}

/*
 * Looks up strings by id in a fixed table, letting text stored at run time by SetString override
 * the built-in text in later LoadString calls.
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
static char g_set[5][260];
static bool g_isSet[5] = {};

void SetString(int id, const char* text) {
  if (id < 1 || id > 4) return;
  // Text over 259 characters is cut to fit, and passing it through "%s" keeps percent signs
  // literal.
  std::snprintf(g_set[id], sizeof g_set[id], "%s", text);
  g_isSet[id] = true;
}

int LoadString(int id, char* buffer, int size) {
  if (size <= 0) return 0;
  buffer[0] = '\0';
  for (const StringEntry& entry : kStrings) {
    if (entry.id != id) continue;
    // Indexing by id is in bounds here because it has already matched a table entry, 1 to 4.
    const char* text = g_isSet[id] ? g_set[id] : entry.text;
    size_t length = std::strlen(text);
    // With size 3, "105" is cut to "10" and 2 is returned.
    if (length > size_t(size - 1)) length = size_t(size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return int(length);
  }
  return 0;
}

#include "app/string_table.h"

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

int LoadString(int id, char* buffer, int size) {
  if (size <= 0) return 0;
  buffer[0] = '\0';
  for (const StringEntry& entry : kStrings) {
    if (entry.id != id) continue;
    size_t length = std::strlen(entry.text);
    if (length > size_t(size - 1)) length = size_t(size - 1);
    std::memcpy(buffer, entry.text, length);
    buffer[length] = '\0';
    return int(length);
  }
  return 0;
}

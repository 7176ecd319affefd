/*
 * Finds a name in a space-separated list by substring search, accepting a hit only when it is a
 * whole word.
 */
#include "platform/gl/extension_list.h"

#include <cstring>

bool ExtensionListHas(const char* list, const char* name) {
  if (!list || !name || !*name || std::strchr(name, ' ')) return false;
  size_t length = std::strlen(name);
  // A hit inside a longer word moves on: GL_EXT_bgra in "GL_EXT_bgra2 GL_EXT_bgra" matches at the
  // second word.
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
    bool starts = p == list || p[-1] == ' ';
    bool ends = p[length] == ' ' || p[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

/*
 * Rebuilds the name in out one component at a time. What out holds so far is also the directory
 * MatchEntry searches for the next component, so it must be terminated after every step. A
 * component without a match ends the walk and leaves the part built so far in out.
 */
#include "vfs/path_match.h"

#include <dirent.h>
#include <strings.h>

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Finds the entry of directory dir (empty: the current directory) that component names.
bool MatchEntry(const char* dir, const char* component, size_t length, char* entry, size_t capacity) {
  DIR* d = opendir(*dir ? dir : ".");
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (strlen(e->d_name) != length || strncasecmp(e->d_name, component, length) != 0) continue;
    bool exact = strncmp(e->d_name, component, length) == 0;
    if (exact || !found || strcmp(e->d_name, entry) < 0) {
      // Candidates all have the same length, so this can only trigger on the first one, while
      // found is still false.
      if (length + 1 > capacity) break;
      memcpy(entry, e->d_name, length + 1);
      found = true;
      if (exact) break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

bool MatchPathIgnoringCase(const char* name, char* out, size_t capacity) {
  if (!name || capacity < 2) return false;
  size_t used = 0;
  out[0] = 0;
  const char* p = name;
  if (IsSeparator(*p)) {
    out[used++] = '/';
    out[used] = 0;
    while (IsSeparator(*p)) p++;
  }
  char entry[256];
  while (*p) {
    const char* end = p;
    while (*end && !IsSeparator(*end)) end++;
    size_t length = static_cast<size_t>(end - p);
    const char* piece = p;
    bool special = (length == 1 && p[0] == '.') || (length == 2 && p[0] == '.' && p[1] == '.');
    if (!special) {
      if (length >= sizeof entry || !MatchEntry(out, p, length, entry, sizeof entry)) return false;
      piece = entry;
    }
    // No slash goes before a relative path's first component or after the root: "/a/b" grows as
    // "/", "/a", "/a/b".
    bool needSlash = used > 0 && out[used - 1] != '/';
    if (used + needSlash + length + 1 > capacity) return false;
    if (needSlash) out[used++] = '/';
    memcpy(out + used, piece, length);
    used += length;
    out[used] = 0;
    p = end;
    while (IsSeparator(*p)) p++;
  }
  // An empty name builds nothing and fails.
  return used > 0;
}

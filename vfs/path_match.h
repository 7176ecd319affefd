// Finding a file named on another system: letter case may differ from the files on disk, and
// '\' may stand where '/' is meant. Each component is looked up in its directory, an exact
// match first, else the first of the case-insensitive matches in byte order (so the choice
// does not depend on directory order).
#pragma once

#include <cstddef>

// Writes the path that exists on disk into out (capacity bytes, terminated) and returns true;
// false when some component has no match or the path would not fit.
bool MatchPathIgnoringCase(const char* name, char* out, size_t capacity);

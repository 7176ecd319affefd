/*
 * Parses the demo file line by line into local buffers and passes values to the string table only
 * after the last line has been accepted, so an error half-way changes no entry. An index into the
 * key table also selects the value buffer and the flag that marks it as filled. The first error
 * ends the loop, and the file is still closed.
 */
#include "app/demo_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/string_table.h"

namespace {

constexpr int kValueBytes = 260;  // the entries' buffers; at most 259 characters

struct Key {
  const char* name;
  int id;
};
constexpr Key kKeys[] = {
    {"name", kStringDemoName},
    {"loading", kStringLoadingImage},
    {"composition", kStringComposition},
    {"steps", kStringLoadingSteps},
};
constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);

// Trims in place and returns a pointer into the caller's buffer, so the result lives no longer
// than that buffer. The casts matter because isspace is undefined for negative char values.
char* Trim(char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  char* end = text + std::strlen(text);
  while (end > text && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  *end = '\0';
  return text;
}

// The first-digit test rejects the spaces and signs strtol would accept, such as "+5"; the end
// test rejects "40x", and errno catches values too big for long.
bool WholeNumberAboveZero(const char* text) {
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(text, &end, 10);
  return std::isdigit(static_cast<unsigned char>(*text)) && *end == '\0' && errno == 0 && n > 0 && n <= INT_MAX;
}

}  // namespace

bool ReadDemoFile(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) return true;
  char values[kKeyCount][kValueBytes];
  bool given[kKeyCount] = {};
  char line[1024];
  bool ok = true;
  for (int number = 1; ok && std::fgets(line, sizeof line, file); ++number) {
    if (!std::strchr(line, '\n') && !std::feof(file)) {
      std::printf("Error: %s line %i: the line is too long.\n", path, number);
      ok = false;
      break;
    }
    char* text = Trim(line);
    if (*text == '\0' || *text == '#' || *text == ';') continue;
    char* equals = std::strchr(text, '=');
    if (!equals) {
      std::printf("Error: %s line %i: expected key=value.\n", path, number);
      ok = false;
      break;
    }
    *equals = '\0';
    const char* key = Trim(text);
    // Splitting at the first '=' lets a value contain more of them: "name=a=b" gives "a=b".
    const char* value = Trim(equals + 1);
    int k = 0;
    while (k < kKeyCount && std::strcmp(kKeys[k].name, key) != 0) ++k;
    if (k == kKeyCount) {
      std::printf("Error: %s line %i: unknown key \"%s\" (name, loading, composition, steps).\n", path, number, key);
      ok = false;
    } else if (given[k]) {
      std::printf("Error: %s line %i: %s is given twice.\n", path, number, key);
      ok = false;
    } else if (*value == '\0' || std::strlen(value) >= size_t(kValueBytes)) {
      std::printf("Error: %s line %i: %s needs a value of 1 to %i characters.\n", path, number, key, kValueBytes - 1);
      ok = false;
    } else if (kKeys[k].id == kStringLoadingSteps && !WholeNumberAboveZero(value)) {
      std::printf("Error: %s line %i: steps needs a whole number above 0.\n", path, number);
      ok = false;
    } else {
      std::snprintf(values[k], sizeof values[k], "%s", value);
      given[k] = true;
    }
  }
  // fgets returns null both at the end and on a read error; ferror tells them apart.
  if (ok && std::ferror(file)) {
    std::printf("Error: cannot read %s.\n", path);
    ok = false;
  }
  std::fclose(file);
  if (!ok) return false;
  std::printf("Demo file %s.\n", path);
  for (int k = 0; k < kKeyCount; ++k)
    if (given[k]) SetString(kKeys[k].id, values[k]);
  return true;
}

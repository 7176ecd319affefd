/*
 * Stores each key as a directory and its values as lines of one text file inside it; path_ is the
 * only state an open key carries. Open and Create both go through Locate, which turns a parent and
 * a name into a path. QueryValue and SetValues read the file afresh on each call, so nothing is
 * cached between them. Names pass through SanitiseName both when stored and when looked up, so the
 * two always compare in the same form.
 */
#include "platform/os/registry_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static constexpr size_t kMaxName = 255;
// The longest line SetValues writes fits: 255 name bytes, '=', ten digits and a newline make 267.
static constexpr size_t kMaxLine = 512;

// Works byte by byte, so ".." becomes "_." and a two-byte UTF-8 letter becomes two underscores.
// '=' and newlines are replaced too, which keeps the "Name=number" lines parseable. Different
// names can meet: "a/b" and "a_b" are both stored as "a_b".
std::string RegistryKey::SanitiseName(const char* name) {
  std::string out;
  for (const char* p = name; *p && out.size() < kMaxName; ++p) {
    char c = *p;
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == ' ' || c == '-' || c == '_' || (c == '.' && !out.empty());
    out += keep ? c : '_';
  }
  // An empty name would otherwise make Locate's path the parent directory itself.
  if (out.empty()) out = "_";
  return out;
}

static bool UserRoot(std::string* root) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    *root = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return false;
    *root = std::string(home) + "/.config";
  }
  *root += "/vae-player";
  return true;
}

static bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool MakeDirectory(const std::string& path) {
  // EEXIST is reported for a plain file as well, hence the second check.
  return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && IsDirectory(path));
}

static constexpr char kTemporaryPrefix[] = ".values.tmp";

// A temporary file is named after its writer's process; one whose writer is gone was left by a
// kill in the middle of a save, and a later save would never reuse it.
static void RemoveStaleTemporaries(const std::string& key) {
  DIR* dir = opendir(key.c_str());
  if (!dir) return;
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  while (dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, kTemporaryPrefix, prefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name + prefix, &end, 10);
    // No digits give 0, and "12x" stops at the 'x'; such files are left alone.
    if (pid <= 0 || *end != '\0') continue;
    // Signal 0 delivers nothing and only tests for the process. Failure with EPERM means it exists
    // under another user, so only ESRCH counts as gone.
    if (pid != long(getpid()) && kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

bool RegistryKey::Locate(const RegistryKey* parent, const char* name, bool create) {
  std::string base;
  if (parent) {
    if (!parent->IsOpen()) return false;
    base = parent->path_;
  } else {
    if (!UserRoot(&base)) return false;
    if (create) {
      // The root's parent (~/.config) may itself be missing on a fresh account.
      size_t slash = base.rfind('/');
      // Only this one level is made: for /a/b/vae-player, /a must already exist.
      if (slash > 0 && !MakeDirectory(base.substr(0, slash))) return false;
      if (!MakeDirectory(base)) return false;
    }
  }
  std::string path = base + "/" + SanitiseName(name);
  if (create ? !MakeDirectory(path) : !IsDirectory(path)) return false;
  RemoveStaleTemporaries(path);
  // Assigned last, so a failed call leaves the key as it was.
  path_ = path;
  return true;
}

bool RegistryKey::Open(const RegistryKey* parent, const char* name) {
  return Locate(parent, name, false);
}

bool RegistryKey::Create(const RegistryKey* parent, const char* name) {
  return Locate(parent, name, true);
}

// One "Name=number" line; anything else (a foreign or damaged file) is skipped.
static bool ParseLine(const char* line, std::string* name, uint32_t* value) {
  const char* eq = std::strchr(line, '=');
  if (!eq || eq == line) return false;
  const char* p = eq + 1;
  if (*p < '0' || *p > '9') return false;
  uint64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + uint64_t(*p - '0');
    // Checked after each digit, so the 64-bit sum cannot wrap: 4294967295 passes, 4294967296 is
    // refused.
    if (v > 0xFFFFFFFFull) return false;
    ++p;
  }
  if (*p != '\n' && *p != '\0') return false;
  name->assign(line, size_t(eq - line));
  *value = uint32_t(v);
  return true;
}

struct StoredValue {
  std::string name;
  uint32_t value;
};

static std::vector<StoredValue> ReadValues(const std::string& file) {
  std::vector<StoredValue> values;
  FILE* in = std::fopen(file.c_str(), "r");
  if (!in) return values;
  char line[kMaxLine];
  while (std::fgets(line, sizeof line, in)) {
    size_t length = std::strlen(line);
    // A full buffer without a newline means the line goes on; its tail would otherwise be parsed
    // as a line of its own.
    if (length == sizeof line - 1 && line[length - 1] != '\n') {
      // An over-long line: skip the rest of it.
      int c;
      while ((c = std::fgetc(in)) != EOF && c != '\n') {
      }
      continue;
    }
    StoredValue v;
    if (ParseLine(line, &v.name, &v.value)) values.push_back(v);
  }
  std::fclose(in);
  return values;
}

bool RegistryKey::QueryValue(const char* name, uint32_t* value) const {
  if (!IsOpen()) return false;
  std::string key = SanitiseName(name);
  for (const StoredValue& v : ReadValues(path_ + "/.values")) {
    if (v.name == key) {
      *value = v.value;
      return true;
    }
  }
  return false;
}

bool RegistryKey::SetValues(const std::vector<std::pair<std::string, uint32_t>>& updates) {
  if (!IsOpen()) return false;
  std::string file = path_ + "/.values";
  std::vector<StoredValue> values = ReadValues(file);
  for (const auto& [name, value] : updates) {
    const std::string key = SanitiseName(name.c_str());
    bool replaced = false;
    for (StoredValue& v : values) {
      if (v.name == key) {
        v.value = value;
        replaced = true;
      }
    }
    if (!replaced) values.push_back({key, value});
  }

  // In the same directory as the target, so the rename stays within one file system and replaces
  // the file in one step.
  std::string temp = path_ + "/" + kTemporaryPrefix + std::to_string(getpid());
  FILE* out = std::fopen(temp.c_str(), "w");
  if (!out) return false;
  bool ok = true;
  for (const StoredValue& v : values)
    ok = ok && std::fprintf(out, "%s=%u\n", v.name.c_str(), unsigned(v.value)) > 0;
  // fflush hands the data to the kernel before fsync forces it to disk. Each call stands left of
  // &&, so the file is closed even after an earlier failure.
  ok = (std::fflush(out) == 0) && ok;
  ok = (fsync(fileno(out)) == 0) && ok;
  ok = (std::fclose(out) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), file.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  // The rename itself is made durable by syncing the directory that holds it.
  const int dir = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

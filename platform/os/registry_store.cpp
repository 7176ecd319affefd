#include "platform/os/registry_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static constexpr size_t kMaxName = 255;
static constexpr size_t kMaxLine = 512;

std::string RegistryKey::SanitiseName(const char* name) {
  std::string out;
  for (const char* p = name; *p && out.size() < kMaxName; ++p) {
    char c = *p;
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == ' ' || c == '-' || c == '_' || (c == '.' && !out.empty());
    out += keep ? c : '_';
  }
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
  return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && IsDirectory(path));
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
      if (slash > 0 && !MakeDirectory(base.substr(0, slash))) return false;
      if (!MakeDirectory(base)) return false;
    }
  }
  std::string path = base + "/" + SanitiseName(name);
  if (create ? !MakeDirectory(path) : !IsDirectory(path)) return false;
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

bool RegistryKey::SetValue(const char* name, uint32_t value) {
  if (!IsOpen()) return false;
  std::string key = SanitiseName(name);
  std::string file = path_ + "/.values";
  std::vector<StoredValue> values = ReadValues(file);
  bool replaced = false;
  for (StoredValue& v : values) {
    if (v.name == key) {
      v.value = value;
      replaced = true;
    }
  }
  if (!replaced) values.push_back({key, value});

  std::string temp = file + ".tmp" + std::to_string(getpid());
  FILE* out = std::fopen(temp.c_str(), "w");
  if (!out) return false;
  bool ok = true;
  for (const StoredValue& v : values)
    ok = ok && std::fprintf(out, "%s=%u\n", v.name.c_str(), unsigned(v.value)) > 0;
  ok = (std::fflush(out) == 0) && ok;
  ok = (fsync(fileno(out)) == 0) && ok;
  ok = (std::fclose(out) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), file.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

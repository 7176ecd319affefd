// A small registry of the current user's settings: keys hold keys and 32-bit number values.
//
// The user's root is $XDG_CONFIG_HOME/vae-player (~/.config/vae-player when that variable is
// unset or not absolute). A key is a directory; its values live in the text file ".values" in it,
// one "Name=number" line each, rewritten whole through a temporary file, fsync and a rename, so a
// crash never leaves a half-written file, and values set together (SetValues) are stored
// together: a kill during a save leaves either the old set or the new one. Temporary files a
// killed writer left behind are removed when the key is next opened. Key and value names come
// from demo names and may hold anything:
// each is sanitised to letters, digits, space, '-', '_' and '.', never starting with '.', so a
// name can never leave its parent's directory or clash with the ".values" file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // The key `name` below `parent`, or below the user's root when parent is null.
  bool Open(const RegistryKey* parent, const char* name);
  // As Open, making the key (and the user's root) when missing.
  bool Create(const RegistryKey* parent, const char* name);
  bool QueryValue(const char* name, uint32_t* value) const;
  // Sets every value in one write of the file: the new values replace the stored ones of the
  // same names, in the order given, and keep the others.
  bool SetValues(const std::vector<std::pair<std::string, uint32_t>>& values);
  void Close() { path_.clear(); }
  bool IsOpen() const { return !path_.empty(); }

  // The form a key or value name is stored under.
  static std::string SanitiseName(const char* name);

 private:
  bool Locate(const RegistryKey* parent, const char* name, bool create);

  std::string path_;
};

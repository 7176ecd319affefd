// Where the player's composition comes from: a ".vae" file, or a JSON description (a path
// ending in ".json") compiled in memory by the vaec library, with vaec's messages, and then
// loaded exactly as the compiled file would be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Composition;

class CompositionSource {
 public:
  explicit CompositionSource(const char* path) : path_(path) {}

  const char* Path() const { return path_.c_str(); }
  bool IsDescription() const;
  // Compiles a description anew (a ".vae" file needs nothing); false after vaec's lines.
  bool Compile();
  // Loads the last compiled version, or the file, into a composition not yet loaded.
  bool Load(Composition& composition, bool sound) const;

 private:
  std::string path_;
  std::vector<uint8_t> compiled_;
};

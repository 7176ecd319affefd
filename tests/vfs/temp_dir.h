// A scratch directory that is the current directory for one test, with helpers to lay out
// files in it, build small stored RAR 2.0 archives and read the file log.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();

  const std::string& Path() const { return path_; }
  // Creates the file (and its directories) with the given bytes, relative to the directory.
  void Write(const std::string& name, const std::string& bytes) const;
  void MakeDir(const std::string& name) const;
  // A RAR 2.0 archive holding the members stored (uncompressed).
  void WriteRar(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) const;

 private:
  std::string path_;
  std::string previous_;
};

std::vector<std::string> ReadLines(const std::string& path);

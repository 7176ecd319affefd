// FileWatch: tells which of a set of files were written or replaced, through inotify.
//
// It watches the folders of the files rather than the files themselves, because editors save
// by writing a new file and renaming it over the old one, which would end a watch on the old
// file. A file counts as changed when a writer closes it or a file is renamed onto its name.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FileWatch {
 public:
  FileWatch();
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // False when inotify is not available (after a warning); nothing is ever reported then.
  bool Ok() const { return fd_ >= 0; }
  // The path as the watch names it: its folder made absolute, its name kept; empty when the
  // folder does not exist.
  static std::string AbsolutePath(const char* path);
  // Watches the file at path (which need not exist yet; its folder must).
  void Add(const char* path);
  // Appends the absolute paths of the watched files changed since the last call, each once;
  // with anyFile, every file changed in a watched folder. Never waits.
  void Poll(bool anyFile, std::vector<std::string>* changed);

 private:
  int fd_ = -1;
  std::unordered_map<int, std::string> folders_;  // watch descriptor -> absolute folder
  std::unordered_set<std::string> files_;         // absolute paths
  std::vector<char> buffer_;
};

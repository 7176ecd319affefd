/*
 * Keeps a set of absolute file names and one inotify watch per folder, and turns folder events
 * back into full paths through the watch descriptor. Add and Poll both produce a resolved folder,
 * a slash and a name, which is what lets an event match a watched file.
 */
#include "app/file_watch.h"

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Only the folder goes through realpath, so the file itself may be missing, and a symbolic link as
// the last part keeps its own name.
std::string FileWatch::AbsolutePath(const char* path) {
  std::string p = path;
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  char resolved[PATH_MAX];
  if (name.empty() || !realpath(dir.c_str(), resolved)) return "";
  std::string folder = resolved;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

FileWatch::FileWatch() : buffer_(64 * 1024) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) std::printf("Warning: cannot watch files (%s); changes will not be seen.\n", std::strerror(errno));
}

FileWatch::~FileWatch() {
  if (fd_ >= 0) close(fd_);
}

void FileWatch::Add(const char* path) {
  std::string file = AbsolutePath(path);
  if (fd_ < 0 || file.empty() || !files_.insert(file).second) return;
  // The lower bound of 1 keeps the root: "/a.json" has its slash at 0 and gives "/", not an empty
  // string.
  std::string folder = file.substr(0, std::max<size_t>(file.rfind('/'), 1));
  for (const auto& [wd, watched] : folders_) {
    if (watched == folder) return;
  }
  int wd = inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
  if (wd < 0) {
    std::printf("Warning: cannot watch %s (%s).\n", folder.c_str(), std::strerror(errno));
    return;
  }
  folders_[wd] = folder;
}

void FileWatch::Poll(bool anyFile, std::vector<std::string>* changed) {
  if (fd_ < 0) return;
  for (;;) {
    ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    // The descriptor is non-blocking, so an empty queue makes read fail and ends the loop.
    if (n <= 0) return;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer_.data() + at);
      // Events vary in length with their name, so the position advances before any continue can
      // skip one.
      at += ssize_t(sizeof(inotify_event) + event->len);
      auto folder = folders_.find(event->wd);
      if (folder == folders_.end() || event->len == 0) continue;
      std::string file = folder->second + (folder->second == "/" ? "" : "/") + event->name;
      if (!anyFile && !files_.count(file)) continue;
      if (std::find(changed->begin(), changed->end(), file) == changed->end()) changed->push_back(file);
    }
  }
}

// FileSystem: the one way the player opens data files.
//
// A name is tried as given, then as its bare file name in the current directory, then in
// each search path in order; a search path starting with "@" is a RAR archive whose members
// are searched. A name found nowhere is retried with each remap pair whose from-extension it
// ends in (so a request for x.tga can be served by x.png). Every open and close can be
// written to a text log. Single-threaded.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vfs/rar_archive.h"
#include "vfs/virtual_file.h"

class FileSystem {
 public:
  enum Flags : uint32_t {
    SkipFullPath = 0x1,
    SkipLocalDirectory = 0x2,
    SkipSearchPaths = 0x4,
    NoArchives = 0x8,
  };
  static constexpr int kMaxRemaps = 128;
  static constexpr int kMaxSearchPaths = 16;
  // Names and every path built from them hold at most 259 characters.
  static constexpr int kMaxPath = 260;

  using CloseCallback = void (*)(void* context);
  // Told of every open (with the name asked for and the file on disk that holds it: the file
  // itself, or the archive of a member) and of every close. A file a library opens by path
  // (LogExternal) counts as opened and closed at once.
  using FileObserver = void (*)(void* context, const char* requested, const char* diskPath, bool opened);

  FileSystem() = default;
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  bool Init(const char* logName, uint32_t flags);
  bool Deinit();
  void AddSearchPath(const char* path);
  void AddRemap(const char* from, const char* to);
  VirtualFile* Open(const char* name);
  int Close(VirtualFile* file);
  bool ResolveName(const char* name, char* destination);
  void LogExternal(const char* name);
  void SetCloseCallback(CloseCallback callback, void* context);
  void SetFileObserver(FileObserver observer, void* context);

  int32_t OpenCount() const { return openCount_; }
  uint32_t Flags() const { return flags_; }

 private:
  friend class VirtualFile;
  void OnFileClosed(const VirtualFile& file);
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  VirtualFile* Resolve(const char* name, const char* requested);

  int32_t openCount_ = 0;
  uint32_t flags_ = 0;
  int32_t remapCount_ = 0;
  char* remaps_[kMaxRemaps] = {};
  int32_t searchPathCount_ = 0;
  char* searchPaths_[kMaxSearchPaths] = {};
  FILE* log_ = nullptr;
  CloseCallback closeCallback_ = nullptr;
  void* closeContext_ = nullptr;
  FileObserver observer_ = nullptr;
  void* observerContext_ = nullptr;
  const char* lastArchive_ = nullptr;  // the archive Resolve found its file in, or none
  RarResume rarResume_;                // where the archive files' last solid extraction ended
};

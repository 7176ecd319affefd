// DiskFile: a VirtualFile over a buffered stdio stream.
//
// Names authored on Windows ("gfx\Logo.PNG") are found on a case-sensitive file system: when
// the name does not open as given, each component is matched without regard to letter case,
// with '\' and '/' both taken as separators (path_match.h). OpenedPath() is the path that
// actually opened, which the file system reports as the resolved name so that outside
// libraries given it can open it too. Only regular files open: a directory is not a file.
#pragma once

#include <cstdio>

#include "vfs/file_system.h"
#include "vfs/virtual_file.h"

class DiskFile : public VirtualFile {
 public:
  explicit DiskFile(FileSystem* owner) : VirtualFile(owner) {}
  ~DiskFile() override;

  int32_t Read(void* destination, int32_t count) override;
  bool Eof() override;
  int32_t Tell() override;
  bool Seek(int32_t offset, int32_t origin) override;
  FILE* Handle() override;
  int32_t Size() override;
  bool Close() override;
  bool Open(const char* name) override;

  const char* OpenedPath() const { return openedPath_; }

 private:
  FILE* stream_ = nullptr;
  char openedPath_[FileSystem::kMaxPath] = {};
};

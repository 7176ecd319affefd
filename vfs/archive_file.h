// ArchiveFile: a VirtualFile over one RAR archive member, extracted whole into memory on Open.
//
// Opened by the name "member@archive" (the text before the first '@' is the member). The
// archive is read anew on every open; nothing is cached between opens.
#pragma once

#include "vfs/virtual_file.h"

class ArchiveFile : public VirtualFile {
 public:
  explicit ArchiveFile(FileSystem* owner) : VirtualFile(owner) {}
  ~ArchiveFile() override;

  int32_t Read(void* destination, int32_t count) override;
  bool Eof() override;
  int32_t Tell() override;
  bool Seek(int32_t offset, int32_t origin) override;
  FILE* Handle() override;
  int32_t Size() override;
  bool Close() override;
  bool Open(const char* name) override;

 private:
  uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int32_t position_ = 0;
};

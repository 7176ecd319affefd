// ArchiveFile: a VirtualFile over one RAR archive member, extracted whole into memory on Open.
//
// Opened by the name "member@archive" (the text before the first '@' is the member). The
// archive is read anew on every open; only where a solid archive's last extraction left off is
// kept between opens, in the resume the file system hands every archive file.
#pragma once

#include "vfs/virtual_file.h"

class RarResume;

class ArchiveFile : public VirtualFile {
 public:
  // resume may be null (every solid member decoded from the archive's start).
  ArchiveFile(FileSystem* owner, RarResume* resume) : VirtualFile(owner), resume_(resume) {}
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
  RarResume* resume_;
  uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int32_t position_ = 0;
};

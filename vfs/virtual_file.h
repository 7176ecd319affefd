// VirtualFile: an open data file, found and owned by a FileSystem.
//
// Two kinds: DiskFile (a buffered stdio stream) and ArchiveFile (a member of a RAR archive,
// extracted whole into memory). Callers never open or close one directly: FileSystem::Open
// hands it out and FileSystem::Close takes it back. Every operation first ORs its bit into
// the operation mask, which the file log prints when the file is closed, so a log shows how
// each file was used.
#pragma once

#include <cstdint>
#include <cstdio>

class FileSystem;

// Bits of VirtualFile's operation mask.
enum VirtualFileOp : uint32_t {
  kOpOpen = 0x002,
  kOpClose = 0x004,
  kOpHandle = 0x008,
  kOpEof = 0x010,
  kOpTell = 0x020,
  kOpSeek = 0x040,
  kOpRead = 0x080,
  kOpSize = 0x100,
};

class VirtualFile {
 public:
  explicit VirtualFile(FileSystem* owner) : owner_(owner) {}
  virtual ~VirtualFile();
  VirtualFile(const VirtualFile&) = delete;
  VirtualFile& operator=(const VirtualFile&) = delete;

  virtual int32_t Read(void* destination, int32_t count) = 0;
  virtual bool Eof() = 0;
  virtual int32_t Tell() = 0;
  // origin: 0 start, 1 current, 2 end.
  virtual bool Seek(int32_t offset, int32_t origin) = 0;
  virtual FILE* Handle() = 0;
  virtual int32_t Size() = 0;
  virtual bool Close() = 0;
  virtual bool Open(const char* name) = 0;

  uint32_t Mask() const { return mask_; }
  const char* RequestedName() const { return requested_ ? requested_ : ""; }
  const char* ResolvedName() const { return resolved_ ? resolved_ : ""; }
  void SetRequestedName(const char* name);
  void SetResolvedName(const char* name);

 protected:
  // Records an operation; for kOpClose also writes the close log line, runs the close
  // callback and lowers the owner's open count.
  void Record(uint32_t op);

  FileSystem* owner_;
  uint32_t mask_ = 0;
  char* requested_ = nullptr;
  char* resolved_ = nullptr;
};

// Loading through the file system is kept apart from the walk in chunk_reader.cpp, so that the
// tools and fuzzers that walk bytes already in memory need no file system.
#include <cstdio>
#include <new>

#include "composition/chunk_reader.h"
#include "vfs/file_system.h"

bool ChunkReader::OpenFile(const char* path, FileSystem* files) {
  if (!path || !files) return false;
  Release();
  VirtualFile* file = files->Open(path);
  if (!file) return false;
  int32_t size = file->Size();
  bool ok = false;
  if (size <= 0) {
    printf("Error: \"%s\" is empty.\n", path);
  } else if (static_cast<uint32_t>(size) < kHeaderSize) {
    printf("Error: \"%s\" holds %i bytes, fewer than a chunk header.\n", path, size);
  } else {
    buffer_ = new (std::nothrow) uint8_t[static_cast<uint32_t>(size) + 1];
    if (!buffer_) {
      printf("Error: no memory for the %i bytes of \"%s\".\n", size, path);
    } else if (file->Read(buffer_, size) != size) {
      printf("Error: could not read the %i bytes of \"%s\".\n", size, path);
    } else {
      fileSize_ = static_cast<uint32_t>(size);
      ok = true;
    }
  }
  files->Close(file);
  if (!ok) {
    Release();
    return false;
  }
  Start();
  return true;
}

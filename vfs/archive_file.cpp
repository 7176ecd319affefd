/*
 * Serves one extracted member from a heap buffer as if it were a stream. Open fills the buffer,
 * Read and Seek move position_ through it, and Close or another Open drops it. position_ stays
 * between 0 and size_, and size_ is 0 whenever data_ is null, so a file that is not open reads
 * nothing and reports its end.
 */
#include "vfs/archive_file.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

#include "vfs/file_system.h"
#include "vfs/path_match.h"
#include "vfs/rar_archive.h"

ArchiveFile::~ArchiveFile() { delete[] data_; }

int32_t ArchiveFile::Read(void* destination, int32_t count) {
  Record(kOpRead);
  if (!data_ || size_ <= 0 || position_ >= size_ || count <= 0) return 0;
  // Subtracting first avoids the overflow that position_ + count could hit: with 10 bytes,
  // position 8 and count 5, n is 2.
  int32_t n = count < size_ - position_ ? count : size_ - position_;
  memcpy(destination, data_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

bool ArchiveFile::Eof() {
  Record(kOpEof);
  return position_ >= size_;
}

int32_t ArchiveFile::Tell() {
  Record(kOpTell);
  return position_;
}

// Origins 0 and 1 take only targets below size_, while origin 2 also takes size_ itself: with 10
// bytes, Seek(10, 0) fails and Seek(0, 2) succeeds. A refused seek leaves position_ as it was.
bool ArchiveFile::Seek(int32_t offset, int32_t origin) {
  Record(kOpSeek);
  int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(position_) + offset; break;
    case 2:
      target = static_cast<int64_t>(size_) + offset;
      if (target < 0 || target > size_) return false;
      position_ = static_cast<int32_t>(target);
      return true;
    default: return false;
  }
  if (target < 0 || target >= size_) return false;
  position_ = static_cast<int32_t>(target);
  return true;
}

FILE* ArchiveFile::Handle() {
  Record(kOpHandle);
  return nullptr;
}

int32_t ArchiveFile::Size() {
  Record(kOpSize);
  return size_;
}

bool ArchiveFile::Close() {
  Record(kOpClose);
  size_ = 0;
  position_ = 0;
  if (!data_) return false;
  delete[] data_;
  data_ = nullptr;
  return true;
}

bool ArchiveFile::Open(const char* name) {
  Record(kOpOpen);
  delete[] data_;
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
  if (!name) return false;
  const char* at = strchr(name, '@');
  if (!at) return false;
  size_t memberLength = static_cast<size_t>(at - name);
  // Both halves must fit a kMaxPath buffer with their terminator, or the copies below would
  // overrun.
  if (memberLength >= FileSystem::kMaxPath || strlen(at + 1) >= FileSystem::kMaxPath) return false;
  char member[FileSystem::kMaxPath];
  memcpy(member, name, memberLength);
  member[memberLength] = 0;
  // The archive's own name may differ in case or separators from the one authored.
  char archive[FileSystem::kMaxPath];
  if (access(at + 1, F_OK) == 0) {
    strcpy(archive, at + 1);
  } else if (!MatchPathIgnoringCase(at + 1, archive, sizeof archive)) {
    return false;
  }
  std::unique_ptr<uint8_t[]> extracted;
  int32_t size = 0;
  if (!ExtractMember(&extracted, &size, member, archive, resume_) || size <= 0 || !extracted) return false;
  data_ = new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1];
  if (data_) {
    memcpy(data_, extracted.get(), static_cast<size_t>(size));
    size_ = size;
  }
  return data_ != nullptr;
}

#include "vfs/disk_file.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "vfs/path_match.h"

namespace {

// Only regular files count: fopen also opens directories here, which then fail every read.
FILE* OpenRegular(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  return f;
}

int32_t Clamp32(long v) { return v < 0 || v > INT32_MAX ? 0 : static_cast<int32_t>(v); }

}  // namespace

// A file destroyed while open (one its caller never gave back) would otherwise keep its
// descriptor for the rest of the run; it is closed quietly, without the close bookkeeping.
DiskFile::~DiskFile() {
  if (stream_) fclose(stream_);
}

int32_t DiskFile::Read(void* destination, int32_t count) {
  Record(kOpRead);
  if (!stream_ || count <= 0) return 0;
  return static_cast<int32_t>(fread(destination, 1, static_cast<size_t>(count), stream_));
}

bool DiskFile::Eof() {
  Record(kOpEof);
  return !stream_ || feof(stream_);
}

int32_t DiskFile::Tell() {
  Record(kOpTell);
  return stream_ ? Clamp32(ftell(stream_)) : 0;
}

bool DiskFile::Seek(int32_t offset, int32_t origin) {
  Record(kOpSeek);
  if (!stream_) return false;
  static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return false;
  return fseek(stream_, offset, kOrigins[origin]) == 0;
}

FILE* DiskFile::Handle() {
  Record(kOpHandle);
  return stream_;
}

// Files of 2 GiB and more do not fit the 32-bit size and report 0, so callers see an empty
// file instead of a wrong length.
int32_t DiskFile::Size() {
  Record(kOpSize);
  if (!stream_) return 0;
  long here = ftell(stream_);
  if (fseek(stream_, 0, SEEK_END) != 0) return 0;
  long size = ftell(stream_);
  fseek(stream_, here, SEEK_SET);
  return Clamp32(size);
}

bool DiskFile::Close() {
  Record(kOpClose);
  if (!stream_) return false;
  fclose(stream_);
  stream_ = nullptr;
  return true;
}

bool DiskFile::Open(const char* name) {
  Record(kOpOpen);
  // A reopen drops the old stream directly: going through Close would count a close in the
  // owner's log and open count for a file that stays in use.
  if (stream_) {
    fclose(stream_);
    stream_ = nullptr;
  }
  openedPath_[0] = 0;
  if (!name || strlen(name) >= sizeof openedPath_) return false;
  stream_ = OpenRegular(name);
  if (stream_) {
    strcpy(openedPath_, name);
    return true;
  }
  char matched[FileSystem::kMaxPath];
  if (!MatchPathIgnoringCase(name, matched, sizeof matched)) return false;
  stream_ = OpenRegular(matched);
  if (!stream_) return false;
  strcpy(openedPath_, matched);
  return true;
}

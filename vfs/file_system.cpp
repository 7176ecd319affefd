/*
 * Turns a requested name into an open VirtualFile and keeps the log, the open count and the
 * observer informed. Open hands the name to Resolve, which tries it as given, then its bare name
 * in the working directory, then in the search paths in the order they were added. If that fails,
 * Open retries with remapped endings. Init clears the search paths, remaps and close callback, so
 * these have to be set after it.
 */
#include "vfs/file_system.h"

#include <strings.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <new>

#include "vfs/archive_file.h"
#include "vfs/disk_file.h"

namespace {

// Keeps what follows the last '/', '\' or ':', so "C:\gfx\logo.png" gives "logo.png"; a name
// ending in a separator gives an empty string.
const char* BareName(const char* name) {
  const char* bare = name;
  for (const char* p = name; *p; p++) {
    if (*p == '/' || *p == '\\' || *p == ':') bare = p + 1;
  }
  return bare;
}

// Joins the pieces into out (kMaxPath bytes); false when the result would not fit, so a path
// that is too long is never truncated into another, existing one.
bool Join(char* out, const char* a, const char* b, const char* c) {
  size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  if (la + lb + lc >= static_cast<size_t>(FileSystem::kMaxPath)) return false;
  memcpy(out, a, la);
  memcpy(out + la, b, lb);
  memcpy(out + la + lb, c, lc + 1);
  return true;
}

char* CopyString(const char* s) {
  size_t n = strlen(s) + 1;
  char* copy = new (std::nothrow) char[n];
  if (copy) memcpy(copy, s, n);
  return copy;
}

}  // namespace

FileSystem::~FileSystem() { Deinit(); }

bool FileSystem::Init(const char* logName, uint32_t flags) {
  Deinit();
  openCount_ = 0;
  remapCount_ = 0;
  searchPathCount_ = 0;
  closeCallback_ = nullptr;
  closeContext_ = nullptr;
  flags_ = flags;
  if (logName) {
    log_ = fopen(logName, "w");
    if (log_) {
      Log("//Initialized. Flags: %x", flags);
    } else {
      printf("Failed to init file logfile %s.\n", logName);
    }
  }
  return true;
}

// Files still open are only counted in the log, not closed. Resetting log_ and the counts lets
// this run again without freeing anything twice, as happens when the destructor follows an
// explicit call.
bool FileSystem::Deinit() {
  if (log_) {
    if (openCount_ != 0) Log("//Warning: %i files were not closed.", openCount_);
    Log("//Deinit.");
    fclose(log_);
    log_ = nullptr;
  }
  for (int32_t i = 0; i < remapCount_; i++) delete[] remaps_[i];
  for (int32_t i = 0; i < searchPathCount_; i++) delete[] searchPaths_[i];
  remapCount_ = 0;
  searchPathCount_ = 0;
  return true;
}

void FileSystem::AddSearchPath(const char* path) {
  if (searchPathCount_ >= kMaxSearchPaths || !path || !*path) return;
  char* copy = CopyString(path);
  if (!copy) return;
  // Resolve adds its own '/', so trailing separators go: "gfx//" becomes "gfx". Stopping at one
  // character keeps the root "/" intact.
  for (size_t n = strlen(copy); n > 1 && (copy[n - 1] == '/' || copy[n - 1] == '\\'); n--) copy[n - 1] = 0;
  searchPaths_[searchPathCount_++] = copy;
  Log("//Added search path: %s", copy);
}

// One block per pair: from, its terminator, to, its terminator. The to-extension is found
// after the from-extension's terminator, whatever the from-extension's length.
void FileSystem::AddRemap(const char* from, const char* to) {
  if (remapCount_ >= kMaxRemaps || !from || !to || !*from || !*to) return;
  size_t lf = strlen(from) + 1, lt = strlen(to) + 1;
  char* block = new (std::nothrow) char[lf + lt];
  if (!block) return;
  memcpy(block, from, lf);
  memcpy(block + lf, to, lt);
  remaps_[remapCount_++] = block;
}

void FileSystem::Log(const char* format, ...) {
  if (!log_) return;
  va_list args;
  va_start(args, format);
  vfprintf(log_, format, args);
  va_end(args);
  fputc('\n', log_);
}

// `requested` is the name the caller asked for; it differs from `name` when Open has remapped the
// ending, and it is what the file reports as its requested name.
VirtualFile* FileSystem::Resolve(const char* name, const char* requested) {
  lastArchive_ = nullptr;
  if (strlen(name) >= static_cast<size_t>(kMaxPath)) return nullptr;
  const char* bare = BareName(name);
  char path[kMaxPath];

  // resolvedPrefix makes the reported name absolute when the candidate was opened relative to the
  // working directory: "/game/" and "logo.png" give "/game/logo.png". Failures delete the file
  // without Close, since it has not been counted as open yet.
  auto tryDisk = [&](const char* candidate, const char* resolvedPrefix) -> VirtualFile* {
    DiskFile* file = new (std::nothrow) DiskFile(this);
    if (!file) return nullptr;
    if (!file->Open(candidate)) {
      delete file;
      return nullptr;
    }
    char resolved[kMaxPath];
    if (!Join(resolved, resolvedPrefix, "", file->OpenedPath())) {
      delete file;
      return nullptr;
    }
    file->SetRequestedName(requested);
    file->SetResolvedName(resolved);
    return file;
  };

  if (!(flags_ & SkipFullPath)) {
    if (VirtualFile* file = tryDisk(name, "")) {
      Log("//  From full path.");
      return file;
    }
  }
  if (!(flags_ & SkipLocalDirectory)) {
    char cwd[kMaxPath];
    char prefix[kMaxPath];
    if (getcwd(cwd, sizeof cwd) && Join(prefix, cwd, "/", "")) {
      if (VirtualFile* file = tryDisk(bare, prefix)) {
        Log("//  From local directory.");
        return file;
      }
    }
  }
  if (!(flags_ & SkipSearchPaths)) {
    for (int32_t i = 0; i < searchPathCount_; i++) {
      const char* p = searchPaths_[i];
      // With NoArchives set, an '@' path falls through and is tried as an ordinary directory name.
      if (p[0] == '@' && !(flags_ & NoArchives)) {
        if (!Join(path, bare, p, "")) continue;
        ArchiveFile* file = new (std::nothrow) ArchiveFile(this, &rarResume_);
        if (!file) continue;
        if (!file->Open(path)) {
          delete file;
          continue;
        }
        file->SetRequestedName(requested);
        file->SetResolvedName(bare);
        // Points into the stored search path, so it is valid only until Deinit frees that. Open
        // passes it to the observer in place of the member's name.
        lastArchive_ = p + 1;
        Log("//  From rar %s directory.", p + 1);
        return file;
      }
      if (!Join(path, p, "/", bare)) continue;
      if (VirtualFile* file = tryDisk(path, "")) {
        Log("//  From add path %s directory.", p);
        return file;
      }
    }
  }
  return nullptr;
}

VirtualFile* FileSystem::Open(const char* name) {
  if (!name || !*name) return nullptr;
  Log("//Start open: %s", name);
  VirtualFile* file = Resolve(name, name);
  size_t length = strlen(name);
  if (!file && !(flags_ & NoArchives)) {
    for (int32_t i = 0; i < remapCount_ && !file; i++) {
      const char* from = remaps_[i];
      size_t lf = strlen(from);
      const char* to = from + lf + 1;
      // The ending is compared without regard to case. For "gfx/Logo.TGA" with "tga" remapped to
      // "png", the stem is 9 characters and the retry is "gfx/Logo.png". Each remap starts from
      // the original name, so remaps do not chain, and the first that resolves wins.
      if (length < lf || strcasecmp(name + length - lf, from) != 0) continue;
      size_t stem = length - lf;
      size_t lt = strlen(to);
      if (stem + lt >= static_cast<size_t>(kMaxPath)) continue;
      char remapped[kMaxPath];
      memcpy(remapped, name, stem);
      memcpy(remapped + stem, to, lt + 1);
      file = Resolve(remapped, name);
    }
  }
  if (!file) {
    Log("//  Failed.");
    return nullptr;
  }
  Log("Open \"%s\" as \"%s\".", file->RequestedName(), file->ResolvedName());
  openCount_++;
  if (observer_) observer_(observerContext_, file->RequestedName(), lastArchive_ ? lastArchive_ : file->ResolvedName(), true);
  return file;
}

// Deletes the file whatever its Close returns, so the pointer is dead afterwards; 0 means null or
// nothing left to close.
int FileSystem::Close(VirtualFile* file) {
  if (!file) return 0;
  int result = file->Close() ? 1 : 0;
  delete file;
  return result;
}

// The close callback runs while this file is still included in openCount_.
void FileSystem::OnFileClosed(const VirtualFile& file) {
  Log("Close: \"%s\" as \"%s\" Mask: %x", file.RequestedName(), file.ResolvedName(), file.Mask());
  if (closeCallback_) closeCallback_(closeContext_);
  openCount_--;
  if (observer_) observer_(observerContext_, file.RequestedName(), file.ResolvedName(), false);
}

// Really opens and closes the file, so both show up in the log. `destination` must hold kMaxPath
// bytes, because strncpy pads with zeros and the last byte is written regardless; it is untouched
// on failure.
bool FileSystem::ResolveName(const char* name, char* destination) {
  VirtualFile* file = Open(name);
  if (!file) return false;
  strncpy(destination, file->ResolvedName(), kMaxPath - 1);
  destination[kMaxPath - 1] = 0;
  Close(file);
  return true;
}

// Reports an open and a close at once for a file opened elsewhere, leaving openCount_ alone.
void FileSystem::LogExternal(const char* name) {
  if (log_ && name) Log("External: \"%s\"", name);
  if (observer_ && name) {
    observer_(observerContext_, name, name, true);
    observer_(observerContext_, name, name, false);
  }
}

// Unlike the close callback, the observer survives Init and Deinit.
void FileSystem::SetFileObserver(FileObserver observer, void* context) {
  observer_ = observer;
  observerContext_ = context;
}

void FileSystem::SetCloseCallback(CloseCallback callback, void* context) {
  closeCallback_ = callback;
  closeContext_ = context;
}

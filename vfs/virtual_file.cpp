/*
 * Keeps the file's own copies of its two names, collects its operation mask and reports a close to
 * the owner.
 */
#include "vfs/virtual_file.h"

#include <cstring>

#include "vfs/file_system.h"

namespace {

char* CopyName(const char* name) {
  if (!name) return nullptr;
  size_t n = strlen(name) + 1;
  char* copy = new char[n];
  memcpy(copy, name, n);
  return copy;
}

}  // namespace

VirtualFile::~VirtualFile() {
  delete[] requested_;
  delete[] resolved_;
}

void VirtualFile::SetRequestedName(const char* name) {
  delete[] requested_;
  requested_ = CopyName(name);
}

void VirtualFile::SetResolvedName(const char* name) {
  delete[] resolved_;
  resolved_ = CopyName(name);
}

void VirtualFile::Record(uint32_t op) {
  mask_ |= op;
  // The close bit is already in the mask when the owner is called.
  if (op == kOpClose && owner_) owner_->OnFileClosed(*this);
}

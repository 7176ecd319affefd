/*
 * Drives ArchiveFile and DiskFile mostly by hand, without FileSystem::Open, to check return
 * values, positions and end of file one operation at a time. Both offer the same stream
 * operations, one over a member stored in a RAR archive, the other over a file on disk. Each is
 * given an initialized FileSystem as its owner, whose open count goes down when a disk file is
 * closed.
 */
#include "vfs/virtual_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/vfs/temp_dir.h"
#include "vfs/archive_file.h"
#include "vfs/disk_file.h"
#include "vfs/file_system.h"

namespace {

TEST(ArchiveFile, ReadsSeeksAndEndsInsideItsMember) {
  TempDir dir;
  dir.WriteRar("demo.rar", {{"a.bin", "0123456789"}});
  FileSystem files;
  files.Init(nullptr, 0);
  ArchiveFile file(&files, nullptr);
  // The name has the form member@archive; without an "@" part the open is refused.
  ASSERT_TRUE(file.Open("a.bin@demo.rar"));
  EXPECT_EQ(file.Size(), 10);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 4), 4);
  EXPECT_STREQ(buffer, "0123");
  EXPECT_EQ(file.Tell(), 4);
  EXPECT_FALSE(file.Eof());
  // Six bytes are left after the first four, so the read stops at the member's end although the
  // archive file goes on.
  EXPECT_EQ(file.Read(buffer, 16), 6);
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.Read(buffer, 16), 0);
  EXPECT_EQ(file.Handle(), nullptr);

  // Each row first moves to from, then applies offset by origin: 0 is the start, 1 the current
  // position, 2 the end. A refused seek leaves the position where it was.
  struct Seek {
    int32_t from, offset, origin;
    bool accepted;
    int32_t position;  // afterwards
  };
  // Position 10, the end, can be reached only with origin 2: 10 from the start and 5 + 5 from the
  // current position are both refused.
  const Seek seeks[] = {
      {5, 0, 0, true, 0},   {5, 9, 0, true, 9},     {5, 10, 0, false, 5}, {5, -1, 0, false, 5},
      {5, 4, 1, true, 9},   {5, 5, 1, false, 5},    {5, -5, 1, true, 0},  {5, -6, 1, false, 5},
      {5, 0, 2, true, 10},  {5, -10, 2, true, 0},   {5, 1, 2, false, 5},  {5, -11, 2, false, 5},
      {5, 0, 3, false, 5},  {5, 0, -1, false, 5},
  };
  for (const Seek& s : seeks) {
    ASSERT_TRUE(file.Seek(s.from, 0));
    EXPECT_EQ(file.Seek(s.offset, s.origin), s.accepted) << s.offset << " from " << s.origin;
    EXPECT_EQ(file.Tell(), s.position) << s.offset << " from " << s.origin;
  }
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.Size(), 0);
  EXPECT_FALSE(file.Close());
  // All eight operations have been called on this object by now, and each has set its own bit,
  // from 2 up to 0x100.
  EXPECT_EQ(file.Mask(), 0x1FEu);
}

TEST(ArchiveFile, RefusesWhatItCannotServe) {
  TempDir dir;
  dir.WriteRar("Demo.RAR", {{"a.bin", "data"}, {"zero.bin", ""}});
  dir.Write("plain.rar", "not an archive");
  FileSystem files;
  files.Init(nullptr, 0);
  // In turn: no archive named, an empty member, an absent member, a file that is no archive, and
  // an archive that does not exist.
  const char* names[] = {"a.bin", "zero.bin@Demo.RAR", "b.bin@Demo.RAR", "a.bin@plain.rar", "a.bin@missing.rar"};
  for (const char* name : names) {
    ArchiveFile file(&files, nullptr);
    EXPECT_FALSE(file.Open(name)) << name;
    EXPECT_EQ(file.Size(), 0);
    EXPECT_EQ(file.Read(nullptr, 4), 0);
  }
  ArchiveFile file(&files, nullptr);
  EXPECT_TRUE(file.Open("A.BIN@demo.rar"));  // the archive's name matches without regard to case
}

TEST(DiskFile, StreamOperations) {
  TempDir dir;
  dir.Write("a.bin", "abcdef");
  FileSystem files;
  files.Init(nullptr, 0);
  DiskFile file(&files);
  EXPECT_EQ(file.Size(), 0);
  EXPECT_TRUE(file.Eof());
  EXPECT_FALSE(file.Seek(0, 0));
  ASSERT_TRUE(file.Open("a.bin"));
  EXPECT_EQ(file.Size(), 6);
  EXPECT_EQ(file.Tell(), 0);
  // Two back from the end of six bytes is position 4, so a read of 8 gets only "ef" and reaches
  // the end.
  EXPECT_TRUE(file.Seek(-2, 2));
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, 8), 2);
  EXPECT_STREQ(buffer, "ef");
  EXPECT_TRUE(file.Eof());
  EXPECT_TRUE(file.Seek(1, 0));
  EXPECT_TRUE(file.Seek(1, 1));
  EXPECT_EQ(file.Tell(), 2);
  EXPECT_FALSE(file.Seek(0, 7));
  EXPECT_EQ(file.Read(buffer, -1), 0);
  EXPECT_NE(file.Handle(), nullptr);
  // A second open replaces the stream without counting a close with the owner.
  ASSERT_TRUE(file.Open("a.bin"));
  EXPECT_EQ(files.OpenCount(), 0);
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(files.OpenCount(), -2);  // every close is counted; FileSystem::Open counted no open here
}

TEST(DiskFile, DestroyingAnOpenFileReleasesItsDescriptor) {
  TempDir dir;
  dir.Write("a.bin", "abc");
  FileSystem files;
  files.Init(nullptr, 0);
  auto descriptors = [] {
    // Listing the directory takes a descriptor too, but it does so in both counts, so they remain
    // comparable.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  auto before = descriptors();
  for (int i = 0; i < 20; i++) {
    VirtualFile* file = files.Open("a.bin");
    ASSERT_NE(file, nullptr);
    // Deleted without Close on purpose: the destructor has to release the stream, or 20
    // descriptors would remain.
    delete file;
  }
  EXPECT_EQ(descriptors(), before);
  EXPECT_EQ(files.OpenCount(), 20);  // nothing was given back through Close
}

}  // namespace

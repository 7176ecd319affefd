#include "composition/chunk_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/vfs/temp_dir.h"
#include "vfs/file_system.h"

namespace {

// Builds chunk trees byte by byte; sizes are whatever the test says, true or not.
struct Bytes {
  std::vector<uint8_t> data;
  Bytes& U32(uint32_t v) {
    for (int i = 0; i < 4; i++) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& F32(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    return U32(v);
  }
  Bytes& Str(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
  // A chunk header whose size is patched to the true size by End unless given.
  size_t Begin(uint32_t id) {
    size_t at = data.size();
    U32(id).U32(0);
    return at;
  }
  void End(size_t at) {
    uint32_t size = static_cast<uint32_t>(data.size() - at);
    memcpy(&data[at + 4], &size, 4);
  }
};

// A root with the 16-byte file header and whatever chunks follow.
Bytes Root() {
  Bytes b;
  b.Begin(0x12345678);
  b.U32(66).U32(0).U32(0).U32(0);
  return b;
}

ChunkReader& Load(ChunkReader& reader, Bytes& b, bool trueRootSize = true) {
  if (trueRootSize) b.End(0);
  EXPECT_TRUE(reader.OpenBuffer(b.data.data(), static_cast<uint32_t>(b.data.size())));
  return reader;
}

TEST(ChunkReader, OpensThroughTheFileSystemAndRefusesShortFiles) {
  TempDir dir;
  Bytes good = Root();
  good.End(0);
  dir.Write("good.vae", std::string(good.data.begin(), good.data.end()));
  dir.Write("empty.vae", "");
  dir.Write("seven.vae", std::string(7, '\x08'));
  dir.Write("eight.vae", std::string("\x01\0\0\0\x08\0\0\0", 8));
  FileSystem files;
  files.Init(nullptr, 0);
  ChunkReader reader;
  EXPECT_FALSE(reader.OpenFile(nullptr, &files));
  EXPECT_FALSE(reader.OpenFile("good.vae", nullptr));
  EXPECT_FALSE(reader.OpenFile("missing.vae", &files));
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(reader.OpenFile("empty.vae", &files));
  EXPECT_FALSE(reader.OpenFile("seven.vae", &files));
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Error: \"empty.vae\" is empty."), std::string::npos) << printed;
  EXPECT_NE(printed.find("Error: \"seven.vae\" holds 7 bytes, fewer than a chunk header."), std::string::npos);
  EXPECT_EQ(reader.FileSize(), 0u);
  EXPECT_TRUE(reader.OpenFile("eight.vae", &files));
  EXPECT_EQ(reader.FileSize(), 8u);
  EXPECT_EQ(reader.ChunkId(), 1u);
  int32_t v = 7;
  EXPECT_FALSE(reader.ReadBytes(&v, 4));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(reader.OpenFile("good.vae", &files));
  EXPECT_EQ(reader.FileSize(), 24u);
  EXPECT_EQ(reader.Position(), 8u);
  int32_t header[4];
  EXPECT_TRUE(reader.ReadBytes(header, 16));
  EXPECT_EQ(header[0], 66);
  EXPECT_EQ(files.OpenCount(), 0);  // every file it opened went back through Close
  reader.Release();
  EXPECT_EQ(reader.FileSize(), 0u);
  EXPECT_FALSE(reader.ReadBytes(header, 4));
  EXPECT_FALSE(reader.EnterChunk(0));
}

TEST(ChunkReader, EntersOnlyTheExpectedIdAndSkipsWhatIsLeftUnread) {
  Bytes b = Root();
  size_t layer = b.Begin(6);
  b.U32(1).U32(2).U32(3).U32(4);
  size_t effect = b.Begin(8);
  b.U32(5);
  b.End(effect);
  b.End(layer);
  size_t next = b.Begin(6);
  b.U32(9);
  b.End(next);
  ChunkReader reader;
  Load(reader, b);
  EXPECT_TRUE(reader.ReadBytes(std::vector<uint8_t>(16).data(), 16));
  ASSERT_TRUE(reader.EnterChunk(6));
  EXPECT_EQ(reader.Depth(), 1);
  uint32_t two[2];
  EXPECT_TRUE(reader.ReadBytes(two, 8));  // half the record
  EXPECT_EQ(two[1], 2u);
  EXPECT_TRUE(reader.LeaveChunk());
  EXPECT_EQ(reader.Position(), next);  // the rest, child included, is skipped
  EXPECT_FALSE(reader.ReadBytes(two, 4));  // no chunk is current after a leave
  ASSERT_TRUE(reader.EnterChunk(6));
  reader.LeaveChunk();
  EXPECT_FALSE(reader.LeaveChunk());  // only the root is left, and it cannot be left
  EXPECT_FALSE(reader.EnterChunk(6));  // at the end of the root

  // The child that is not the expected one stays where it is and can be entered after.
  ChunkReader again;
  Load(again, b);
  again.ReadBytes(std::vector<uint8_t>(16).data(), 16);
  again.EnterChunk(6);
  again.ReadBytes(std::vector<uint8_t>(16).data(), 16);
  uint32_t before = again.Position();
  EXPECT_FALSE(again.EnterChunk(7));
  EXPECT_EQ(again.Position(), before);
  EXPECT_TRUE(again.EnterChunk(8));
  uint32_t id = 0;
  EXPECT_TRUE(again.ReadBytes(&id, 4));
  EXPECT_EQ(id, 5u);
  EXPECT_FALSE(again.ReadBytes(&id, 4));  // past the effect chunk's end: zeros
  EXPECT_EQ(id, 0u);
}

TEST(ChunkReader, RecordsThatDoNotFitReadAsZeros) {
  Bytes b = Root();
  size_t stream = b.Begin(7);
  b.U32(3).U32(1).F32(0).F32(1).F32(2);  // claims 3 keys of 2 floats, holds one and a half
  b.End(stream);
  ChunkReader reader;
  Load(reader, b);
  reader.ReadBytes(std::vector<uint8_t>(16).data(), 16);
  ASSERT_TRUE(reader.EnterChunk(7));
  int32_t kv[2];
  ASSERT_TRUE(reader.ReadBytes(kv, 8));
  std::vector<float> keys(6, 99.0f);
  uint32_t at = reader.Position();
  EXPECT_FALSE(reader.ReadBytes(keys.data(), static_cast<int32_t>(keys.size() * 4)));
  EXPECT_EQ(keys, std::vector<float>(6, 0.0f));
  EXPECT_EQ(reader.Position(), at);
  EXPECT_FALSE(reader.ReadBytes(keys.data(), -4));
  EXPECT_TRUE(reader.ReadBytes(keys.data(), 0));
}

TEST(ChunkReader, StringsStopAtTheTerminatorTheCapacityOrTheChunk) {
  struct Case {
    std::string bytes;  // the chunk's whole content
    int32_t capacity;
    bool terminated;
    std::string read;
    uint32_t moved;
  };
  const Case cases[] = {
      {std::string("gfx/a.png\0rest", 14), 260, true, "gfx/a.png", 10},
      {std::string(260, 'n'), 260, false, std::string(259, 'n'), 260},
      {std::string(300, 'n'), 260, false, std::string(259, 'n'), 260},
      {std::string(5, 'n'), 260, false, "nnnnn", 5},  // the chunk ends first
      {std::string("", 0), 260, false, "", 0},
      {std::string("ab\0", 3), 3, true, "ab", 3},
      {std::string("abc\0", 4), 3, false, "ab", 3},
  };
  for (const Case& c : cases) {
    Bytes b = Root();
    size_t chunk = b.Begin(4);
    b.Str(c.bytes);
    b.End(chunk);
    b.U32(0xEEEEEEEE);  // beyond the chunk: never part of a string
    ChunkReader reader;
    Load(reader, b);
    reader.ReadBytes(std::vector<uint8_t>(16).data(), 16);
    ASSERT_TRUE(reader.EnterChunk(4));
    uint32_t start = reader.Position();
    std::vector<char> out(static_cast<size_t>(c.capacity), 'X');
    EXPECT_EQ(reader.ReadString(out.data(), c.capacity), c.terminated) << c.read;
    EXPECT_EQ(std::string(out.data()), c.read);
    EXPECT_EQ(reader.Position() - start, c.moved) << c.read;
  }
}

// Sizes from the file are clipped to the parent, so nothing outside the buffer is ever read
// and a loop over like chunks always ends.
TEST(ChunkReader, LyingSizesAreClipped) {
  ::testing::internal::CaptureStdout();
  {
    Bytes b = Root();
    b.U32(6).U32(0xFFFFFFF0).U32(1).U32(2);  // claims nearly 4 GiB
    ChunkReader reader;
    Load(reader, b);
    reader.ReadBytes(std::vector<uint8_t>(16).data(), 16);
    ASSERT_TRUE(reader.EnterChunk(6));
    uint32_t v[3];
    EXPECT_TRUE(reader.ReadBytes(v, 8));
    EXPECT_FALSE(reader.ReadBytes(v, 4));
    EXPECT_TRUE(reader.LeaveChunk());
    EXPECT_EQ(reader.Position(), b.data.size());
  }
  {
    Bytes b = Root();  // the root claims more than the file holds
    b.U32(6).U32(16).U32(1);
    memcpy(&b.data[4], "\x00\x10\x00\x00", 4);
    ChunkReader reader;
    Load(reader, b, false);
    reader.ReadBytes(std::vector<uint8_t>(16).data(), 16);
    ASSERT_TRUE(reader.EnterChunk(6));
    uint32_t v[2];
    EXPECT_TRUE(reader.ReadBytes(v, 4));
    EXPECT_FALSE(reader.ReadBytes(v, 4));
  }
  {
    Bytes b = Root();  // zero and tiny sizes: each chunk is at least its header
    for (uint32_t size : {0u, 3u, 8u, 7u}) b.U32(7).U32(size);
    ChunkReader reader;
    Load(reader, b);
    reader.ReadBytes(std::vector<uint8_t>(16).data(), 16);
    int entered = 0;
    while (reader.EnterChunk(7) && entered < 100) {
      entered++;
      reader.LeaveChunk();
    }
    EXPECT_EQ(entered, 4);
  }
  {
    Bytes b = Root();  // a child that reaches past its parent ends with the parent
    size_t parent = b.Begin(6);
    b.U32(7).U32(64).U32(1);
    b.End(parent);
    b.U32(8).U32(8);
    ChunkReader reader;
    Load(reader, b);
    reader.ReadBytes(std::vector<uint8_t>(16).data(), 16);
    ASSERT_TRUE(reader.EnterChunk(6));
    ASSERT_TRUE(reader.EnterChunk(7));
    uint32_t v[2];
    EXPECT_TRUE(reader.ReadBytes(v, 4));
    EXPECT_FALSE(reader.ReadBytes(v, 4));
    reader.LeaveChunk();
    reader.LeaveChunk();
    EXPECT_TRUE(reader.EnterChunk(8));
  }
  {
    Bytes b = Root();  // a header that does not fit before the end
    b.U32(7).data.push_back(0);
    ChunkReader reader;
    Load(reader, b);
    reader.ReadBytes(std::vector<uint8_t>(16).data(), 16);
    EXPECT_FALSE(reader.EnterChunk(7));
  }
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Warning: chunk 6 at offset 24 claims 4294967280 bytes, only 16 are left in its parent; clipped."),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Warning: the file claims 4096 bytes but holds 36; reading what is there."), std::string::npos);
  EXPECT_NE(printed.find("Warning: chunk 7 at offset 24 claims 0 bytes, less than its header."), std::string::npos);
}

TEST(ChunkReader, NestingStopsAt512) {
  Bytes b = Root();
  std::vector<size_t> open;
  for (int i = 0; i < 600; i++) open.push_back(b.Begin(3));
  for (size_t i = open.size(); i-- > 0;) b.End(open[i]);
  ChunkReader reader;
  Load(reader, b);
  reader.ReadBytes(std::vector<uint8_t>(16).data(), 16);
  int depth = 0;
  ::testing::internal::CaptureStdout();
  while (reader.EnterChunk(3) && depth < 1000) depth++;
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Warning: chunks nested deeper than 512 are not read.\n");
  EXPECT_EQ(depth, 512);
  EXPECT_EQ(reader.Depth(), 512);
  for (int i = 0; i < 512; i++) EXPECT_TRUE(reader.LeaveChunk());
  EXPECT_FALSE(reader.LeaveChunk());
  EXPECT_EQ(reader.Position(), b.data.size());
}

}  // namespace

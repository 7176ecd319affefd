// The reader on hand-made archives: the block walk, names, markers, stored members, and
// every way a header can lie.
#include <gtest/gtest.h>

#include "tests/rar/rar_fixture.h"

namespace {

const Bytes kContent = TextLike(3000, 7);

struct LookupCase {
  const char* label;
  const char* stored;
  const char* asked;
  bool found;
};

class NameLookup : public testing::TestWithParam<LookupCase> {};

// Works for hits and misses alike: other.txt comes first with different bytes, so a reader that
// handed back the first member whatever its name would fail the content check.
TEST_P(NameLookup, FindsMemberByName) {
  const LookupCase& c = GetParam();
  std::string path = WriteTemp("names.rar", Archive({StoredMember("other.txt", {1, 2, 3}), StoredMember(c.stored, kContent)}));
  Bytes out;
  EXPECT_EQ(Extract(path, c.asked, &out), c.found);
  if (c.found) {
    EXPECT_EQ(out, kContent);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameLookup,
    testing::Values(LookupCase{"SameCase", "a.png", "a.png", true}, LookupCase{"StoredUpper", "A.PNG", "a.png", true},
                    LookupCase{"AskedMixed", "title.png", "TiTlE.PnG", true},
                    LookupCase{"UnderDirectoryNotBare", "gfx\\a.png", "a.png", false},
                    LookupCase{"SeparatorsAlike", "gfx\\a.png", "GFX/A.PNG", true},
                    LookupCase{"UnderscoreIsNotSeparator", "gfx\\a.png", "gfx_a.png", false},
                    LookupCase{"PrefixOnly", "a.png", "a.pn", false}, LookupCase{"Longer", "a.png", "a.png2", false}),
    [](const testing::TestParamInfo<LookupCase>& paramInfo) { return paramInfo.param.label; });

TEST(RarReader, StoredMemberComesOutByteForByte) {
  // 70000 is more than 65535, so the member's size does not fit in 16 bits. Finding two.txt
  // afterwards means stepping over all of that data, and the same out vector must then hold only
  // the new member.
  Bytes binary = RandomBytes(70000, 3);
  std::string path = WriteTemp("stored.rar", Archive({StoredMember("one.bin", binary), StoredMember("two.txt", kContent)}));
  Bytes out;
  ASSERT_TRUE(Extract(path, "one.bin", &out));
  EXPECT_EQ(out, binary);
  ASSERT_TRUE(Extract(path, "two.txt", &out));
  EXPECT_EQ(out, kContent);
  EXPECT_FALSE(Extract(path, "three.txt", &out));
}

TEST(RarReader, AlternativeMarkerReadsLikeRarMarker) {
  Bytes a = Concat({AltMarker(), MainHeader(0), FileBlock(StoredMember("m.txt", kContent))});
  Bytes out;
  ASSERT_TRUE(Extract(WriteTemp("alt.rar", a), "m.txt", &out));
  EXPECT_EQ(out, kContent);
}

TEST(RarReader, MainHeaderRestIsSkipped) {
  Bytes main = MainHeader(0);
  // Byte 5 is the low byte of the little-endian header size, raised here from 13 to 19. The next
  // block therefore starts after the six 9s; a reader that always moved on by 13 would take them
  // for a block header.
  main[5] = 13 + 6;  // six bytes of comment follow the 13 read
  Bytes a = Concat({Marker(), main, {9, 9, 9, 9, 9, 9}, FileBlock(StoredMember("m.txt", kContent))});
  Bytes out;
  ASSERT_TRUE(Extract(WriteTemp("comment.rar", a), "m.txt", &out));
  EXPECT_EQ(out, kContent);
}

TEST(RarReader, BlocksOfOtherKindsAreSkipped) {
  // Flag 0x8000, stored low byte first, says that a four-byte data size follows the seven common
  // header bytes. The step to the next block is 11 header bytes plus 3 data bytes, 14 in all. The
  // two checksum bytes stay zero and the block is still expected to be skipped.
  Bytes other = {0, 0, 0x7B, 0x00, 0x80, 11, 0, 3, 0, 0, 0, 7, 7, 7};  // unknown block with 3 bytes of data
  Bytes a = Concat({Marker(), MainHeader(0), other, FileBlock(StoredMember("m.txt", kContent))});
  Bytes out;
  ASSERT_TRUE(Extract(WriteTemp("other.rar", a), "m.txt", &out));
  EXPECT_EQ(out, kContent);
}

TEST(RarReader, SubBlockEndsTheSearch) {
  // The same two blocks in both orders: a member behind the sub-block is out of reach, while one
  // in front of it is found before the walk gets there.
  Bytes before = Concat({Marker(), MainHeader(0), SubBlock(), FileBlock(StoredMember("m.txt", kContent))});
  Bytes after = Concat({Marker(), MainHeader(0), FileBlock(StoredMember("m.txt", kContent)), SubBlock()});
  Bytes out;
  EXPECT_FALSE(Extract(WriteTemp("sub1.rar", before), "m.txt", &out));
  ASSERT_TRUE(Extract(WriteTemp("sub2.rar", after), "m.txt", &out));
  EXPECT_EQ(out, kContent);
}

TEST(RarReader, EmptyMemberGivesNothing) {
  // A member of size zero counts as not found although its header is there. The second member
  // shows that the walk still gets past it.
  std::string path = WriteTemp("empty.rar", Archive({StoredMember("empty.txt", {}), StoredMember("m.txt", kContent)}));
  Bytes out;
  EXPECT_FALSE(Extract(path, "empty.txt", &out));
  EXPECT_TRUE(Extract(path, "m.txt", &out));
}

struct BrokenCase {
  const char* label;
  Bytes archive;
};

class BrokenArchive : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenArchive, IsNotFound) {
  Bytes out;
  EXPECT_FALSE(Extract(WriteTemp("broken.rar", GetParam().archive), "m.txt", &out));
}

// Takes the member by value and changes it before Archive lays it out, so the header carries the
// altered field. The parameter is a plain function pointer, which means the lambdas passed in
// cannot capture anything.
FixtureMember With(FixtureMember m, void (*change)(FixtureMember&)) {
  change(m);
  return m;
}

Bytes Good() { return Archive({StoredMember("m.txt", kContent)}); }
Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}
// The index is not checked, so at must lie inside b. Working on a copy leaves the caller's bytes
// as they were.
Bytes Poke(Bytes b, size_t at, uint8_t value) {
  b[at] = value;
  return b;
}

// Offsets in Good(): marker 0..6, main header 7..19, file header from 20.
constexpr size_t kFile = 20;

// The file header has 32 fixed bytes and the five of m.txt, so it spans 20..56 and the data starts
// at 57. Cut at kFile + 34 = 54 thus keeps two bytes of the name. Within that header, byte 5 is
// the low byte of the header size, byte 10 the top byte of the packed size and byte 26 the low
// byte of the name length. Writing 0x10 at byte 10 adds 0x10000000 to the packed size, far past
// the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Broken, BrokenArchive,
    testing::Values(
        BrokenCase{"NotAnArchive", TextLike(500, 1)}, BrokenCase{"ShortMarker", {0x52, 0x61, 0x72}},
        BrokenCase{"Rar5Signature", Concat({{0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00}, MainHeader(0)})},
        BrokenCase{"IncompleteMainHeader", Cut(Good(), 15)}, BrokenCase{"MainHeaderTooSmall", Poke(Good(), 12, 5)},
        BrokenCase{"NoFileBlock", Concat({Marker(), MainHeader(0)})},
        BrokenCase{"CutInFileHeader", Cut(Good(), kFile + 20)},
        BrokenCase{"CutInName", Cut(Good(), kFile + 34)},
        BrokenCase{"CutInData", Cut(Good(), Good().size() - 10)},
        BrokenCase{"HeaderSizeBelowSeven", Poke(Good(), kFile + 5, 3)},
        BrokenCase{"NameLongerThanHeader", Poke(Good(), kFile + 26, 200)},
        BrokenCase{"DataAltered", Poke(Good(), Good().size() - 100, 'Z')},
        BrokenCase{"CrcWrong", Archive({With(StoredMember("m.txt", kContent), [](FixtureMember& m) { m.crc ^= 1; })})},
        BrokenCase{"Version29", Archive({With(StoredMember("m.txt", kContent), [](FixtureMember& m) { m.version = 29; })})},
        BrokenCase{"Version12", Archive({With(StoredMember("m.txt", kContent), [](FixtureMember& m) { m.version = 12; })})},
        BrokenCase{"StoredLargerThanData",
                   Archive({With(StoredMember("m.txt", kContent), [](FixtureMember& m) { m.unpackedSize += 1; })})},
        BrokenCase{"UnpackedSizeHuge", Archive({With(StoredMember("m.txt", kContent), [](FixtureMember& m) {
                     m.method = 0x35;
                     // This is 16 below 2^32, so adding 16 or more to it in 32 bits would wrap
                     // round to a tiny size.
                     m.unpackedSize = 0xFFFFFFF0u;
                   })})},
        BrokenCase{"CompressedSizeBeyondAnyStream", Archive({With(StoredMember("m.txt", {1, 2, 3}), [](FixtureMember& m) {
                     m.method = 0x35;
                     // Three packed bytes are 24 bits, fewer than the 2 + 19 * 4 = 78 that open a
                     // table set, so no stream of that length can yield 100000 bytes.
                     m.unpackedSize = 100000;
                   })})},
        BrokenCase{"PackedSizePastFileEnd", Poke(Good(), kFile + 10, 0x10)}),
    [](const testing::TestParamInfo<BrokenCase>& paramInfo) { return paramInfo.param.label; });

// A miss is normal (the file system tries several places) and stays quiet; a member that is
// there but broken says so.
TEST(RarReader, WarnsAboutDamageNotAboutMisses) {
  std::string good = WriteTemp("quiet.rar", Good());
  std::string bad = WriteTemp("loud.rar", Poke(Good(), Good().size() - 1, '#'));
  Bytes out;
  // One capture spans both kinds of miss, a name absent from a sound archive and an archive file
  // that does not exist. It has to be read back before the next capture begins.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Extract(good, "absent.txt", &out));
  EXPECT_FALSE(Extract(good + ".missing", "m.txt", &out));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Extract(bad, "m.txt", &out));
  // The whole output is compared, so a second warning line or any change of wording fails the
  // test.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: " + bad + ": member m.txt fails its CRC-32 check (damaged).\n");
}

TEST(RarReader, RefusesNamesAndPathsBeyondTheLimit) {
  std::string path = WriteTemp("limit.rar", Good());
  Bytes out;
  // With the closing zero, 260 characters need 261 bytes.
  EXPECT_FALSE(Extract(path, std::string(260, 'm'), &out));
  EXPECT_FALSE(Extract(std::string(300, 'x'), "m.txt", &out));
  EXPECT_FALSE(Extract(path + ".missing", "m.txt", &out));
}

}  // namespace

// Archives written by the packer come back byte for byte through the player's reader and
// through unar, the independent check that they are real RAR 2.0 archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "tests/rar/rar_fixture.h"
#include "tools/rarpack/archive_writer.h"

namespace {

bool HaveUnar() { return system("command -v unar >/dev/null 2>&1") == 0; }

Bytes ReadFile(const std::string& path) {
  Bytes out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buffer[1 << 16];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0) out.insert(out.end(), buffer, buffer + got);
  fclose(f);
  return out;
}

PackMember Member(const std::string& name, Bytes data) {
  PackMember m;
  m.name = name;
  m.data = std::move(data);
  return m;
}

// Data whose matches reach almost a whole window back, and that wraps the window twice.
Bytes FarRepeats() {
  Bytes a = RandomBytes(200000, 11);
  Bytes b = RandomBytes(800000, 12);
  Bytes out = Concat({a, b, a, TextLike(600000, 13), a});
  return out;
}

std::vector<PackMember> MixedSet() {
  return {Member("text.txt", TextLike(300000, 1)),     Member("noise.bin", RandomBytes(40000, 2)),
          Member("zeros.bin", Bytes(1300000, 0)),      Member("one.bin", {42}),
          Member("empty.txt", {}),                     Member("far.bin", FarRepeats()),
          Member("TEXT2.TXT", TextLike(100000, 1))};
}

std::vector<PackMember> AudioSet() {
  std::vector<PackMember> set;
  for (int c = 1; c <= 4; c++) set.push_back(Member("ch" + std::to_string(c) + ".raw", AudioLike(150000, c, c)));
  // Sound then text in one member: blocks switch between audio and LZ tables.
  set.push_back(Member("mixed.bin", Concat({AudioLike(100000, 2, 9), TextLike(100000, 3), AudioLike(70000, 4, 5)})));
  set.push_back(Member("text.txt", TextLike(50000, 4)));
  return set;
}

struct RoundTripCase {
  const char* label;
  PackOptions options;
  std::function<std::vector<PackMember>()> members;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ReaderAndUnarGiveBackEveryMember) {
  const RoundTripCase& c = GetParam();
  std::vector<PackMember> members = c.members();
  Bytes archive = BuildArchive(members, c.options);
  std::string path = WriteTemp("round.rar", archive);

  size_t total = 0;
  RarResume resume;
  for (const PackMember& m : members) {
    total += m.data.size();
    Bytes out;
    if (m.data.empty()) {
      EXPECT_FALSE(Extract(path, m.name, &out, &resume)) << m.name;
      continue;
    }
    ASSERT_TRUE(Extract(path, m.name, &out, &resume)) << m.name;
    EXPECT_TRUE(out == m.data) << m.name;
  }
  if (c.options.level > 0) {
    EXPECT_LT(archive.size(), total / 2) << "the packer did not compress";
  }

  if (!HaveUnar()) GTEST_SKIP() << "unar is not installed";
  std::string dir = TempDirectory();
  std::string command = "unar -q -f -D -o '" + dir + "' '" + path + "' >/dev/null 2>&1";
  ASSERT_EQ(system(command.c_str()), 0) << command;
  for (const PackMember& m : members) EXPECT_TRUE(ReadFile(dir + "/" + m.name) == m.data) << "unar: " << m.name;
}

INSTANTIATE_TEST_SUITE_P(
    Packer, RoundTrip,
    testing::Values(RoundTripCase{"Stored", {0, false, false}, MixedSet},
                    RoundTripCase{"Fastest", {1, false, false}, MixedSet},
                    RoundTripCase{"Normal", {3, false, false}, MixedSet},
                    RoundTripCase{"Best", {5, false, false}, MixedSet},
                    RoundTripCase{"Solid", {3, true, false}, MixedSet},
                    RoundTripCase{"SolidFastest", {1, true, false}, MixedSet},
                    RoundTripCase{"Multimedia", {3, false, true}, AudioSet},
                    RoundTripCase{"SolidMultimedia", {5, true, true}, AudioSet}),
    [](const testing::TestParamInfo<RoundTripCase>& paramInfo) { return paramInfo.param.label; });

// After a member of a solid archive the reader goes on from where it stopped when a later one
// is asked for; members asked for out of order, again, after a miss, or from the same path
// rewritten with other members must still come out as they went in.
TEST(RoundTrip, SolidMembersInAnyOrderAndAfterTheArchiveIsRewritten) {
  std::vector<PackMember> audio = AudioSet();
  std::string path = WriteTemp("resume.rar", BuildArchive(audio, {5, true, true}));
  RarResume resume;
  for (int i : {1, 3, 3, 0, 5, 2, -1, 4, 5}) {
    Bytes out;
    if (i < 0) {
      EXPECT_FALSE(Extract(path, "absent.bin", &out, &resume));
      continue;
    }
    ASSERT_TRUE(Extract(path, audio[size_t(i)].name, &out, &resume)) << audio[size_t(i)].name;
    EXPECT_TRUE(out == audio[size_t(i)].data) << audio[size_t(i)].name;
  }
  std::vector<PackMember> mixed = MixedSet();
  ASSERT_TRUE(WriteArchive(path.c_str(), mixed, {3, true, false}));
  for (int i : {0, 5, 6}) {
    Bytes out;
    ASSERT_TRUE(Extract(path, mixed[size_t(i)].name, &out, &resume)) << mixed[size_t(i)].name;
    EXPECT_TRUE(out == mixed[size_t(i)].data) << mixed[size_t(i)].name;
  }
}

// The first byte of a member's data starts its first table: bit 7 says multimedia, bits 5-4
// hold the channel count less one.
TEST(RoundTrip, AudioDataIsCodedWithItsChannelCount) {
  for (int channels = 1; channels <= 4; channels++) {
    std::vector<PackMember> one = {Member("a.raw", AudioLike(60000, channels, 7))};
    Bytes archive = BuildArchive(one, {3, false, true});
    size_t data = 7 + 13 + 32 + one[0].name.size();
    ASSERT_GT(archive.size(), data);
    EXPECT_EQ(archive[data] & 0x80, 0x80) << channels;
    EXPECT_EQ((archive[data] >> 4) & 3, channels - 1) << channels;
    Bytes out;
    ASSERT_TRUE(Extract(WriteTemp("audio.rar", archive), "a.raw", &out));
    EXPECT_TRUE(out == one[0].data);
  }
}

TEST(RoundTrip, SolidMembersAfterTheFirstDependOnTheOnesBefore) {
  Bytes base = TextLike(60000, 21);
  std::vector<PackMember> set = {Member("first.txt", base), Member("second.txt", Concat({base, TextLike(5000, 22)})),
                                 Member("third.txt", Concat({TextLike(3000, 23), base}))};
  Bytes archive = BuildArchive(set, {3, true, false});
  // The third member is far smaller than its text: it is made of matches into the first.
  EXPECT_LT(archive.size(), 60000u);
  std::string path = WriteTemp("solid.rar", archive);
  Bytes out;
  ASSERT_TRUE(Extract(path, "third.txt", &out));
  EXPECT_TRUE(out == set[2].data);
  // Without the solid flag on the archive the reader does not decode the members before:
  // the third cannot be rebuilt.
  archive[7 + 3] &= ~0x08;
  EXPECT_FALSE(Extract(WriteTemp("unsolid.rar", archive), "third.txt", &out));
}

// Damage anywhere must never crash or give wrong bytes: either the member comes back
// exactly or it is not found.
TEST(RoundTrip, DamagedArchivesFailCleanly) {
  std::vector<PackMember> set = {Member("a.txt", TextLike(20000, 31)), Member("b.raw", AudioLike(20000, 2, 4)),
                                 Member("c.txt", TextLike(9000, 32))};
  Bytes good = BuildArchive(set, {3, true, true});
  uint32_t seed = 99;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  std::string dir = TempDirectory();
  int found = 0;
  testing::internal::CaptureStdout();  // one warning line per broken member
  for (int round = 0; round < 300; round++) {
    Bytes bad = good;
    if (round % 10 == 0) {
      bad.resize(next() % bad.size());
    } else {
      for (int k = 0; k < 1 + round % 3; k++) bad[next() % bad.size()] ^= static_cast<uint8_t>(1 + next() % 255);
    }
    std::string path = dir + "/bad.rar";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
      ADD_FAILURE() << "cannot write " << path;
      break;
    }
    fwrite(bad.data(), 1, bad.size(), f);
    fclose(f);
    for (const PackMember& m : set) {
      Bytes out;
      if (Extract(path, m.name, &out)) {
        found++;
        EXPECT_TRUE(out == m.data) << "round " << round << " " << m.name;
      }
    }
  }
  std::string warnings = testing::internal::GetCapturedStdout();
  EXPECT_NE(warnings.find("Warning: "), std::string::npos);
  EXPECT_GT(found, 0);  // damage after a member leaves that member readable
}

}  // namespace

// The rarpack command line: create, list, extract, and what it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/rar/rar_fixture.h"

namespace {

// Returns the tool's exit code, or -1 if it could not be started or did not exit normally. Error
// output is merged into the captured text. The command goes through a shell, so arguments
// containing spaces would be split.
int Rarpack(const std::string& args, std::string* output = nullptr) {
  std::string command = std::string(RARPACK_PATH) + " " + args + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buffer[512];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), p)) > 0) text.append(buffer, got);
  int status = pclose(p);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing file reads as empty, so comparing with non-empty bytes also proves that the file
// exists.
Bytes Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(RarpackTool, CreatesListsAndExtracts) {
  std::string dir = TempDirectory();
  Bytes text = TextLike(20000, 1);
  Bytes sound = AudioLike(20000, 2, 2);
  std::string a = WriteTemp("Intro.txt", text);
  std::string b = WriteTemp("beat.raw", sound);
  std::string archive = dir + "/demo.rar";
  // Packs both files at level 5 as one solid run with multimedia on, so reading the second member
  // depends on decoding the first.
  ASSERT_EQ(Rarpack("c -m5 -s -mm " + archive + " " + a + " " + b), 0);
  std::string listing;
  ASSERT_EQ(Rarpack("l " + archive, &listing), 0);
  EXPECT_NE(listing.find("Intro.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("m5s"), std::string::npos) << listing;
  std::string out = dir + "/out";
  mkdir(out.c_str(), 0755);
  // Lookup ignores letter case, and the output takes the spelling of the request: Intro.txt is
  // written as INTRO.TXT.
  ASSERT_EQ(Rarpack("x -o " + out + " " + archive + " INTRO.TXT beat.raw"), 0);
  EXPECT_TRUE(Read(out + "/INTRO.TXT") == text);
  EXPECT_TRUE(Read(out + "/beat.raw") == sound);
  // Asking for a member that is not there must show in the exit code.
  EXPECT_NE(Rarpack("x -o " + out + " " + archive + " absent.txt"), 0);
}

// The player reads archives that begin with the alternative marker; the tool lists and
// extracts them too.
TEST(RarpackTool, ReadsArchivesWithEitherMarker) {
  std::string dir = TempDirectory();
  Bytes text = TextLike(5000, 3);
  std::string a = WriteTemp("song.txt", text);
  std::string archive = dir + "/alt.rar";
  ASSERT_EQ(Rarpack("c -m3 " + archive + " " + a), 0);
  const Bytes alternative = {0x56, 0x6F, 0x78, 0x6C, 0x61, 0x6D, 0x21};
  Bytes bytes = Read(archive);
  // Guards the copy below, which writes seven bytes over the start of the buffer.
  ASSERT_GT(bytes.size(), alternative.size());
  // Both markers are seven bytes long, so overwriting in place leaves every later block where it
  // was.
  std::copy(alternative.begin(), alternative.end(), bytes.begin());
  // The temporary stream is destroyed at the end of this statement, which flushes the file before
  // the tool opens it.
  std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
  std::string listing;
  ASSERT_EQ(Rarpack("l " + archive, &listing), 0) << listing;
  EXPECT_NE(listing.find("song.txt"), std::string::npos) << listing;
  std::string out = dir + "/alt_out";
  mkdir(out.c_str(), 0755);
  // With no member names given, everything is extracted.
  ASSERT_EQ(Rarpack("x -o " + out + " " + archive), 0);
  EXPECT_TRUE(Read(out + "/song.txt") == text);
}

TEST(RarpackTool, RefusesTwoFilesOfOneName) {
  // WriteTemp makes a new directory for each call, so the two files can coexist even where file
  // names ignore case. Inside one archive the names would be the same member.
  std::string a = WriteTemp("same.txt", {1});
  std::string b = WriteTemp("SAME.TXT", {2});
  std::string output;
  EXPECT_EQ(Rarpack("c " + TempDirectory() + "/x.rar " + a + " " + b, &output), 1);
  EXPECT_NE(output.find("Error: "), std::string::npos);
}

// Names inside an archive come from whoever made it: extracting everything writes bare
// names into the target folder and nothing anywhere else.
TEST(RarpackTool, ExtractsOnlyBareNamesIntoTheTarget) {
  std::string dir = TempDirectory();
  std::string archive = WriteTemp("evil.rar", Archive({StoredMember("..\\..\\escape.txt", {7, 7}),
                                                       StoredMember("sub/inner.txt", {8}), StoredMember("..", {9})}));
  // Two levels deep on purpose: followed literally, the first member's path would climb from here
  // to dir, where the test can look for it.
  std::string out = dir + "/a/b";
  mkdir((dir + "/a").c_str(), 0755);
  mkdir(out.c_str(), 0755);
  // The exit code is left unchecked, since the member named ".." has no usable bare name; only the
  // resulting files matter here.
  Rarpack("x -o " + out + " " + archive);
  EXPECT_TRUE(Read(out + "/escape.txt") == Bytes({7, 7}));
  EXPECT_TRUE(Read(out + "/inner.txt") == Bytes({8}));
  // Both folders that the climbing path passes through must stay free of the file.
  EXPECT_FALSE(Exists(dir + "/escape.txt"));
  EXPECT_FALSE(Exists(dir + "/a/escape.txt"));
}

// A symbolic link already in the target folder is replaced by the extracted file, never written
// through: the file it points at, outside the folder, keeps its bytes.
TEST(RarpackTool, ExtractingReplacesALinkInsteadOfWritingThroughIt) {
  std::string dir = TempDirectory();
  std::string archive = WriteTemp("link.rar", Archive({StoredMember("victim.txt", {1, 2, 3})}));
  std::string outside = dir + "/outside.txt";
  // The temporary stream closes at once, so the bytes are on file before the link is made.
  std::ofstream(outside) << "keep";
  std::string out = dir + "/out";
  mkdir(out.c_str(), 0755);
  ASSERT_EQ(symlink(outside.c_str(), (out + "/victim.txt").c_str()), 0);
  EXPECT_EQ(Rarpack("x -o " + out + " " + archive), 0);
  EXPECT_TRUE(Read(outside) == Bytes({'k', 'e', 'e', 'p'}));
  struct stat st;
  // lstat describes the entry itself; stat would follow a link and report a regular file even if
  // the link had survived.
  ASSERT_EQ(lstat((out + "/victim.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_TRUE(Read(out + "/victim.txt") == Bytes({1, 2, 3}));
  // Nothing but the extracted file is left in the folder.
  int entries = 0;
  // Adds one for each entry that is not a directory, so a leftover temporary file would raise the
  // count above 1.
  for (const auto& entry : std::filesystem::directory_iterator(out)) entries += !entry.is_directory();
  EXPECT_EQ(entries, 1);
}

}  // namespace

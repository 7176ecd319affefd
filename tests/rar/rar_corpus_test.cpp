// Third-party archives: every row of the corpus's expected.tsv, the reader's verdict on each
// member (its CRC-32 and size, or FAIL).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/rar/rar_fixture.h"

namespace {

std::string CorpusDir() { return std::string(VAE_CORPUS_DIR) + "/rar20"; }

TEST(RarCorpus, EveryListedMemberAsExpected) {
  std::ifstream tsv(CorpusDir() + "/expected.tsv");
  if (!tsv) GTEST_SKIP() << "corpus not present";
  std::string line;
  int rows = 0;
  while (std::getline(tsv, line)) {
    std::istringstream fields(line);
    std::string archive, member, crc, size;
    if (!std::getline(fields, archive, '\t') || !std::getline(fields, member, '\t') ||
        !std::getline(fields, crc, '\t') || !std::getline(fields, size, '\t'))
      continue;
    rows++;
    SCOPED_TRACE(archive + " / " + member);
    std::string path = CorpusDir() + "/" + archive;
    Bytes out;
    bool ok = Extract(path, member, &out);
    if (crc == "FAIL") {
      EXPECT_FALSE(ok);
      continue;
    }
    ASSERT_TRUE(ok);
    char hex[9];
    snprintf(hex, sizeof(hex), "%08x", Crc32(out));
    EXPECT_EQ(hex, crc);
    EXPECT_EQ(std::to_string(out.size()), size);
  }
  EXPECT_GT(rows, 0);
}

// A member asked for in another letter case, and with the other separator.
TEST(RarCorpus, NamesIgnoreCaseAndSeparatorKind) {
  std::string path = CorpusDir() + "/Rar2.rar";
  if (!std::ifstream(path)) GTEST_SKIP() << "corpus not present";
  Bytes out;
  ASSERT_TRUE(Extract(path, "JPG/TEST.JPG", &out));
  EXPECT_EQ(out.size(), 40372u);
  EXPECT_FALSE(Extract(path, "test.jpg", &out));
}

}  // namespace

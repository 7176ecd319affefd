// The file system finds members of "@demo.rar" by their bare name in any letter case,
// through the reader, in plain, solid and multimedia archives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "tests/rar/rar_fixture.h"
#include "tools/rarpack/archive_writer.h"
#include "vfs/file_system.h"

namespace {

// Runs the test from a directory of its own, as the player runs from the demo's folder.
class DemoArchive : public testing::TestWithParam<PackOptions> {
 protected:
  // The search path names the archive relatively, so the working directory must change before the
  // archive is written and searched. The old directory is saved first for TearDown to restore.
  void SetUp() override {
    ASSERT_TRUE(getcwd(oldDir_, sizeof(oldDir_)));
    dir_ = TempDirectory();
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Three kinds of content, noise, repetitive words and smooth two-channel signals, so that each
    // packing option meets data that suits it and data that does not.
    picture_ = RandomBytes(5000, 1);
    text_ = TextLike(40000, 2);
    sound_ = AudioLike(30000, 2, 3);
    std::vector<PackMember> members(3);
    members[0].name = "Title.PNG";
    members[0].data = picture_;
    members[1].name = "intro.txt";
    members[1].data = text_;
    members[2].name = "BEAT.RAW";
    members[2].data = sound_;
    ASSERT_TRUE(WriteArchive("demo.rar", members, GetParam()));
    fs_.Init(nullptr, FileSystem::SkipFullPath);
    fs_.AddSearchPath("@demo.rar");
    fs_.AddSearchPath("gfx");
  }
  void TearDown() override {
    fs_.Deinit();
    ASSERT_EQ(chdir(oldDir_), 0);
  }

  // Returns empty bytes when the name is not found, leaving resolved untouched. The resolved name
  // is copied before Close, while the file object is still held.
  Bytes ReadAll(const char* name, std::string* resolved = nullptr) {
    VirtualFile* f = fs_.Open(name);
    if (!f) return {};
    Bytes out(static_cast<size_t>(f->Size()));
    EXPECT_EQ(f->Read(out.data(), static_cast<int32_t>(out.size())), static_cast<int32_t>(out.size()));
    if (resolved) *resolved = f->ResolvedName();
    fs_.Close(f);
    return out;
  }

  char oldDir_[PATH_MAX] = {};
  std::string dir_;
  Bytes picture_, text_, sound_;
  FileSystem fs_;
};

TEST_P(DemoArchive, FindsMembersByBareNameInAnyCase) {
  std::string resolved;
  EXPECT_TRUE(ReadAll("data\\tex\\title.png", &resolved) == picture_);
  // The resolved name is the request without its folders, in the request's own letter case, not
  // the stored "Title.PNG".
  EXPECT_EQ(resolved, "title.png");
  EXPECT_TRUE(ReadAll("C:\\demo\\gfx\\TITLE.PNG") == picture_);
  EXPECT_TRUE(ReadAll("INTRO.TXT") == text_);
  EXPECT_TRUE(ReadAll("sounds/Beat.raw") == sound_);
  EXPECT_EQ(fs_.Open("missing.png"), nullptr);
  // Every successful ReadAll closes its file, and the failed Open must not be counted either.
  EXPECT_EQ(fs_.OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Archives, DemoArchive,
                         testing::Values(PackOptions{0, false, false}, PackOptions{3, false, false},
                                         PackOptions{5, true, false}, PackOptions{3, true, true}),
                         [](const testing::TestParamInfo<PackOptions>& paramInfo) {
                           // Builds the suffix of each test name, which gtest requires to be
                           // unique and free of punctuation: {0, false, false} gives "Stored" and
                           // {3, true, true} gives "Level3SolidMultimedia".
                           const PackOptions& o = paramInfo.param;
                           return std::string(o.level == 0 ? "Stored" : "Level" + std::to_string(o.level)) +
                                  (o.solid ? "Solid" : "") + (o.multimedia ? "Multimedia" : "");
                         });

}  // namespace

/*
 * Checks how a file name's ending decides what footage creation does. The ending is packed into a
 * numeric code; audio is skipped with a null result when sound is off, while an unknown extension
 * or a failed image load exits with code 1, which needs death tests.
 */
#include "footage/footage_factory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "footage/footage.h"
#include "vfs/file_system.h"

TEST(FootageExtensionCode, IsTheLastThreeCharactersInUpperCase) {
  struct Case {
    const char* name;
    // First character in the highest byte: "song.xm" ends in ".xm", so '.', 'X', 'M' give
    // 0x2E584D. The four characters of "a.xm" are too few and give 0.
    uint32_t code;
  } cases[] = {
      {"song.xm", 0x2E584D}, {"a/b/pic.Png", 0x504E47}, {"intro.mp3", 0x4D5033}, {"x.vw2", 0x565732},
      {"scene.v3d", 0x563344}, {"scene.v3dCAM", 0x43414D}, {"photo.jpeg", 0x504547}, {"a.xm", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FootageExtensionCode(c.name), c.code) << c.name;
  EXPECT_EQ(FootageExtensionCode(nullptr), 0u);
}

TEST(CreateFootage, ShortNamesCreateNothingAndSilentAudioIsSkipped) {
  FootageSources silent;
  silent.sound = false;
  testing::internal::CaptureStdout();
  EXPECT_EQ(CreateFootage(silent, "a.xm", 1, 0), nullptr);
  EXPECT_EQ(CreateFootage(silent, "theme.ogg", 2, 0), nullptr);
  EXPECT_EQ(CreateFootage(silent, "beat.MOD", 3, 0), nullptr);
  std::string log = testing::internal::GetCapturedStdout();
  // Three calls but two lines: "a.xm" has code 0 and yields null without logging.
  EXPECT_EQ(log, "    Audio. (ignoring)\n    Audio. (ignoring)\n");
}

// The fatal path prints on standard output; the death tests send it to standard error, where
// they look for it.
TEST(CreateFootageDeathTest, UnrecognisedExtensionEndsTheProgram) {
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        CreateFootage({}, "photo.jpeg", 1, 0);
      },
      testing::ExitedWithCode(1), "Warning: Unrecognized extension for footage: photo.jpeg. \\(0x504547\\)");
}

TEST(CreateFootageDeathTest, AnImageThatDoesNotLoadEndsTheProgram) {
  FileSystem files;
  files.Init(nullptr, 0);
  // The block runs in a child process, so its redirected output and exit leave the test runner
  // untouched.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        CreateFootage({&files}, "no/such/picture.png", 1, 0);
      },
      testing::ExitedWithCode(1), "    Image.\n.*Warning: Failed to load.");
}

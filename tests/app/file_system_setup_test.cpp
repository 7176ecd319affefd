/*
 * Checks what ConfigureFileSystem makes of a parsed command line: flags, search paths, the remap
 * from tga to png and the file log. The fixture gives each test a fresh folder that holds only
 * a.png. A test then judges the result by Flags, by trying to open a.tga, or by looking at the log
 * after Deinit.
 */
#include "app/file_system_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "vfs/file_system.h"

namespace fs = std::filesystem;

namespace {

class FileSystemSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vae_fs_setup_" + std::to_string(getpid()));
    // Leftovers are cleared first, as an old files.log could pass for one written by this run.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "a.png") << "png";
    log_ = (dir_ / "files.log").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Whether a.tga, asked for by its full path, is served (by a.png through the remap pairs).
  bool ServesTgaFromPng(FileSystem& files) const {
    // a.tga is never created, so an open that succeeds must have been served by a.png.
    VirtualFile* file = files.Open((dir_ / "a.tga").c_str());
    if (!file) return false;
    files.Close(file);
    return true;
  }

  fs::path dir_;
  std::string log_;
};

TEST_F(FileSystemSetupTest, PlayerModeSearchesTheThreeFoldersAfterTheArchive) {
  CommandLine line;
  line.fileLog = log_.c_str();
  line.archive = true;
  FileSystem files;
  ConfigureFileSystem(files, line);
  EXPECT_EQ(files.Flags(), uint32_t(FileSystem::SkipFullPath));
  files.Deinit();
  std::string log = Log();
  // No archive name was set, yet the archive is logged as @demo.rar. Comparing positions in the
  // log checks the order in which the paths were added.
  size_t rar = log.find("//Added search path: @demo.rar\n");
  size_t scenes = log.find("//Added search path: scenes\n");
  size_t gfx = log.find("//Added search path: gfx\n");
  size_t maps = log.find("//Added search path: maps\n");
  ASSERT_NE(rar, std::string::npos) << log;
  EXPECT_LT(rar, scenes);
  EXPECT_LT(scenes, gfx);
  EXPECT_LT(gfx, maps);
}

TEST_F(FileSystemSetupTest, RemapOnlyWhenAsked) {
  CommandLine plain;
  FileSystem files;
  ConfigureFileSystem(files, plain);
  EXPECT_EQ(files.Flags(), 0u);
  EXPECT_FALSE(ServesTgaFromPng(files));

  CommandLine remap;
  remap.remap = true;
  // The same FileSystem is configured again with no Deinit in between, so the new settings have to
  // replace the plain ones.
  ConfigureFileSystem(files, remap);
  EXPECT_TRUE(ServesTgaFromPng(files));
  files.Deinit();
}

TEST_F(FileSystemSetupTest, DemoModeSkipsFullPathsAndHasNoLog) {
  CommandLine line;
  line.demoMode = true;
  line.fileLog = log_.c_str();  // ignored in demo mode
  FileSystem files;
  ConfigureFileSystem(files, line);
  EXPECT_EQ(files.Flags(), uint32_t(FileSystem::SkipFullPath));
  EXPECT_FALSE(ServesTgaFromPng(files));
  files.Deinit();
  EXPECT_FALSE(fs::exists(log_));
}

}  // namespace

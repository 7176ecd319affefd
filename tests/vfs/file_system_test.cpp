/*
 * Checks the FileSystem lookup order, remaps, limits and log against real files and small RAR
 * archives. A typical test lays out files in the scratch directory, calls Start with flags, search
 * paths and remaps, then compares the resolved name that Found returns or the lines the log holds.
 * The scratch directory is the current directory, so relative names and search paths refer to it.
 * Log and LastOpen end the session through Deinit, so a test that wants to open more files
 * afterwards has to call Start or Init again.
 */
#include "vfs/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/vfs/temp_dir.h"

namespace {

// A file system over a scratch directory whose log the test reads after Deinit.
class FileSystemTest : public ::testing::Test {
 protected:
  // May be called several times in one test. The order of paths is the order in which they are
  // searched, and the order of the pairs matters too: for a tga request png is tried before jpg.
  void Start(uint32_t flags, std::vector<const char*> paths = {}, bool remaps = false) {
    files.Init(LogPath().c_str(), flags);
    for (const char* p : paths) files.AddSearchPath(p);
    if (remaps) {
      files.AddRemap("tga", "png");
      files.AddRemap("tga", "jpg");
      files.AddRemap("png", "jpg");
      files.AddRemap("mp3", "ogg");
    }
  }
  // The log lies next to the scratch directory, not inside it, so it is not among the files a
  // lookup there can find.
  std::string LogPath() const { return dir.Path() + ".log"; }
  // Deinit comes first because it writes the closing lines, so "//Deinit." is the last line of the
  // result.
  std::vector<std::string> Log() {
    files.Deinit();
    return ReadLines(LogPath());
  }
  // The log lines from the last "//Start open" on.
  std::vector<std::string> LastOpen() {
    std::vector<std::string> lines = Log();
    // The search runs backwards, and base() of a reverse iterator points one past the element
    // found, hence the - 1. With the match at index 5, base() is index 6 and the copy starts at 5.
    // At least one open must have been logged, or there is no element to step back to.
    auto start = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return l.rfind("//Start open", 0) == 0; });
    return std::vector<std::string>(start.base() - 1, lines.end());
  }
  // Opens, remembers the resolved name, closes.
  std::string Found(const char* name) {
    VirtualFile* file = files.Open(name);
    if (!file) return "(none)";
    // Copied into a string before Close, so the result does not depend on the file object
    // afterwards.
    std::string resolved = file->ResolvedName();
    files.Close(file);
    return resolved;
  }

  // Declared before files, so it is destroyed after it: the directory outlasts the file system
  // that uses it.
  TempDir dir;
  FileSystem files;
};

// A leading "@" marks an archive to search instead of a directory, unless NoArchives is set.
const std::vector<const char*> kDemoPaths = {"@demo.rar", "scenes", "gfx", "maps"};

// Each case also places the file in places that come later in the order, so a wrong order shows up
// as another resolved name and other content. The order proved is local directory, then the search
// paths as they were added, the archive among them.
TEST_F(FileSystemTest, SourcesAreTriedInOrderAndTheServingOneIsLogged) {
  struct Case {
    std::vector<std::string> diskFiles;
    // When false, the archive still exists but holds only b.png, so the lookup has to miss there
    // and go on to the directories.
    bool inArchive;
    std::string resolved;  // "$" stands for the scratch directory
    std::string source;
    std::string content;
  };
  const Case cases[] = {
      {{"a.png", "gfx/a.png"}, true, "$/a.png", "//  From local directory.", "disk:a.png"},
      {{"gfx/a.png", "scenes/a.png"}, true, "a.png", "//  From rar demo.rar directory.", "member"},
      {{"maps/a.png", "gfx/a.png", "scenes/a.png"}, false, "scenes/a.png", "//  From add path scenes directory.", "disk:scenes/a.png"},
      {{"maps/a.png", "gfx/a.png"}, false, "gfx/a.png", "//  From add path gfx directory.", "disk:gfx/a.png"},
      {{"maps/a.png"}, false, "maps/a.png", "//  From add path maps directory.", "disk:maps/a.png"},
      // The full path is skipped: data/tex/a.png exists but is not what serves it.
      {{"data/tex/a.png", "maps/a.png"}, false, "maps/a.png", "//  From add path maps directory.", "disk:maps/a.png"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, since files left from an earlier one could serve the request
    // first.
    TempDir scratch;
    for (const std::string& f : c.diskFiles) scratch.Write(f, "disk:" + f);
    scratch.WriteRar("demo.rar", {{c.inArchive ? "a.png" : "b.png", "member"}});
    FileSystem fs;
    std::string log = scratch.Path() + ".log";
    fs.Init(log.c_str(), FileSystem::SkipFullPath);
    for (const char* p : kDemoPaths) fs.AddSearchPath(p);
    VirtualFile* file = fs.Open("data\\tex\\a.png");
    ASSERT_NE(file, nullptr) << c.resolved;
    std::string resolved = c.resolved;
    if (resolved[0] == '$') resolved = scratch.Path() + resolved.substr(1);
    EXPECT_EQ(file->ResolvedName(), resolved);
    EXPECT_STREQ(file->RequestedName(), "data\\tex\\a.png");
    char content[32] = {};
    // One byte less than the buffer is read, so the zero filling always leaves a terminator for
    // the string built from it.
    file->Read(content, sizeof content - 1);
    EXPECT_EQ(std::string(content), c.content);
    fs.Close(file);
    fs.Deinit();
    std::vector<std::string> lines = ReadLines(log);
    std::vector<std::string> expected = {"//Start open: data\\tex\\a.png", c.source,
                                         "Open \"data\\tex\\a.png\" as \"" + resolved + "\".",
                                         "Close: \"data\\tex\\a.png\" as \"" + resolved + "\" Mask: 86"};
    // The first five lines are the initialization and the four search paths. Six lines are the
    // least for which begin() + 5 does not pass end() - 1 in the range below.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end() - 1), expected) << c.resolved;
    EXPECT_EQ(lines.back(), "//Deinit.");
  }
}

TEST_F(FileSystemTest, InitAndSearchPathsAreLogged) {
  // The trailing slash of "gfx/" is dropped before the path is stored, as the log line shows.
  Start(FileSystem::SkipFullPath | FileSystem::NoArchives, {"gfx/", "maps"});
  EXPECT_EQ(Log(), (std::vector<std::string>{"//Initialized. Flags: 9", "//Added search path: gfx",
                                              "//Added search path: maps", "//Deinit."}));
}

// Every row skips one more source than the row before, so the same request falls through to the
// next place holding an a.txt, until none is left.
TEST_F(FileSystemTest, FlagsSkipTheirSources) {
  dir.Write("x/a.txt", "full");
  dir.Write("a.txt", "local");
  dir.Write("gfx/a.txt", "path");
  struct Case {
    uint32_t flags;
    std::string found;
  };
  const Case cases[] = {
      {0, "x/a.txt"},
      {FileSystem::SkipFullPath, dir.Path() + "/a.txt"},
      {FileSystem::SkipFullPath | FileSystem::SkipLocalDirectory, "gfx/a.txt"},
      {FileSystem::SkipFullPath | FileSystem::SkipLocalDirectory | FileSystem::SkipSearchPaths, "(none)"},
  };
  for (const Case& c : cases) {
    Start(c.flags, {"gfx"});
    EXPECT_EQ(Found("x/a.txt"), c.found) << c.flags;
  }
  Start(0, {"gfx"});
  EXPECT_EQ(Found("nothing.txt"), "(none)");
  EXPECT_EQ(LastOpen(), (std::vector<std::string>{"//Start open: nothing.txt", "//  Failed.", "//Deinit."}));
}

// A pair works in one direction only, so a.jpg does not find a.png, and the extension is matched
// without regard to case. A name that exists as asked wins over its pairs: c.png is served
// although c.jpg exists. A name without a dot, such as "tga", has no extension to replace.
TEST_F(FileSystemTest, RemapPairsServeOtherExtensions) {
  dir.Write("gfx/a.png", "png");
  dir.Write("gfx/b.jpg", "jpg");
  dir.Write("gfx/c.png", "png");
  dir.Write("gfx/c.jpg", "jpg");
  dir.Write("gfx/d.ogg", "ogg");
  dir.Write("gfx/e.jpg", "jpg");
  dir.Write("f.jpg", "jpg");  // local, but the png pair tries every source first
  dir.Write("gfx/f.png", "png");
  Start(FileSystem::SkipFullPath, {"gfx"}, true);
  struct Case {
    const char* name;
    const char* found;
  };
  const Case cases[] = {
      {"a.tga", "gfx/a.png"}, {"a.TGA", "gfx/a.png"}, {"b.tga", "gfx/b.jpg"}, {"c.tga", "gfx/c.png"},
      {"c.png", "gfx/c.png"}, {"e.png", "gfx/e.jpg"}, {"d.mp3", "gfx/d.ogg"}, {"a.jpg", "(none)"},
      {"tga", "(none)"},      {"ga", "(none)"},         {"f.tga", "gfx/f.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.name), c.found) << c.name;

  VirtualFile* file = files.Open("dir\\a.tga");
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->RequestedName(), "dir\\a.tga");
  EXPECT_STREQ(file->ResolvedName(), "gfx/a.png");
  files.Close(file);
  std::vector<std::string> lines = LastOpen();
  EXPECT_EQ(lines[1], "//  From add path gfx directory.");
  EXPECT_EQ(lines[2], "Open \"dir\\a.tga\" as \"gfx/a.png\".");
}

TEST_F(FileSystemTest, RemapsAreNotChained) {
  dir.Write("x.jpg", "jpg");
  Start(0);
  files.AddRemap("tga", "png");
  files.AddRemap("png", "jpg");
  // x.tga becomes x.png, which does not exist, and the png pair is not applied to that result,
  // although it would lead to x.jpg.
  EXPECT_EQ(Found("x.tga"), "(none)");
  EXPECT_EQ(Found("x.png"), "x.jpg");
}

TEST_F(FileSystemTest, NoArchivesTriesTheArchivePathAsADirectoryAndDoesNotRemap) {
  // A real directory with the literal name "@demo.rar" stands beside the archive demo.rar, so the
  // result tells which of the two was searched.
  dir.Write("@demo.rar/a.png", "png");
  dir.WriteRar("demo.rar", {{"b.png", "member"}});
  Start(FileSystem::SkipFullPath | FileSystem::NoArchives, {"@demo.rar"}, true);
  EXPECT_EQ(Found("a.png"), "@demo.rar/a.png");
  EXPECT_EQ(LastOpen()[1], "//  From add path @demo.rar directory.");
  // LastOpen has ended the session, so the file system is started again.
  Start(FileSystem::SkipFullPath | FileSystem::NoArchives, {"@demo.rar"}, true);
  EXPECT_EQ(Found("b.png"), "(none)");
  // The tga to png pair would lead to the existing a.png, but remaps are not applied under
  // NoArchives.
  EXPECT_EQ(Found("a.tga"), "(none)");
}

TEST_F(FileSystemTest, ArchiveMembersAndTheirRemaps) {
  dir.WriteRar("demo.rar", {{"gfx\\logo.png", "png data"}, {"empty.png", ""}, {"music.ogg", "ogg"}});
  Start(FileSystem::SkipFullPath, {"@demo.rar"}, true);
  EXPECT_EQ(Found("C:\\demo\\gfx\\logo.png"), "(none)");  // members are found by bare name only
  EXPECT_EQ(Found("music.mp3"), "music.ogg");
  // A member of zero length counts as not found.
  EXPECT_EQ(Found("empty.png"), "(none)");
  EXPECT_EQ(Found("absent.png"), "(none)");
}

TEST_F(FileSystemTest, OperationMaskIsLoggedOnClose) {
  dir.Write("a.bin", "12345");
  Start(0);
  VirtualFile* file = files.Open("a.bin");
  ASSERT_NE(file, nullptr);
  int32_t size = file->Size();
  char buffer[8];
  EXPECT_EQ(file->Read(buffer, size), 5);
  EXPECT_EQ(files.Close(file), 1);
  file = files.Open("a.bin");
  // Size and Read are left out here, the reverse of the first file, so the two masks separate the
  // operations. The masks are hexadecimal: 186 against the 86 of an open, read and close gives
  // Size the bit 100, and 7e lacks both 100 and the 80 of Read.
  file->Seek(1, 0);
  file->Tell();
  file->Eof();
  file->Handle();
  files.Close(file);
  std::vector<std::string> lines = Log();
  EXPECT_EQ(lines[4], "Close: \"a.bin\" as \"a.bin\" Mask: 186");
  EXPECT_EQ(lines[8], "Close: \"a.bin\" as \"a.bin\" Mask: 7e");
}

TEST_F(FileSystemTest, OpenCountCallbackAndDeinitWarning) {
  int calls = 0;
  dir.Write("a", "1");
  Start(0);
  files.SetCloseCallback([](void* context) { ++*static_cast<int*>(context); }, &calls);
  VirtualFile* a = files.Open("a");
  VirtualFile* b = files.Open("a");
  VirtualFile* c = files.Open("a");
  EXPECT_EQ(files.OpenCount(), 3);
  files.Close(a);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(files.OpenCount(), 2);
  // Closing null returns 0 and leaves the count alone, as the warning about 2 files confirms.
  EXPECT_EQ(files.Close(nullptr), 0);
  // calls is local to this body while files outlives it, so the callback is detached before the
  // pointer goes stale.
  files.SetCloseCallback(nullptr, nullptr);
  std::vector<std::string> lines = Log();
  EXPECT_EQ(lines[lines.size() - 2], "//Warning: 2 files were not closed.");
  EXPECT_EQ(lines.back(), "//Deinit.");
  // Deinit only warns about open files and does not free them, so they are still the caller's to
  // delete.
  delete b;
  delete c;
  EXPECT_EQ(files.Open(nullptr), nullptr);
  EXPECT_EQ(files.Open(""), nullptr);
}

TEST_F(FileSystemTest, LimitsDropExtraSearchPathsAndRemaps) {
  dir.Write("p16/a.txt", "x");
  dir.Write("b.jpg", "x");
  Start(FileSystem::SkipFullPath | FileSystem::SkipLocalDirectory);
  // p0 to p15 fill the 16 places. p16, the only directory with a.txt, is the seventeenth and is
  // dropped, as is "." after it.
  for (int i = 0; i < 17; i++) files.AddSearchPath(("p" + std::to_string(i)).c_str());
  files.AddSearchPath(".");
  for (int i = 0; i < 128; i++) files.AddRemap("zzz", "yyy");
  files.AddRemap("tga", "jpg");
  files.AddRemap("", "jpg");
  files.AddRemap("tga", nullptr);
  EXPECT_EQ(Found("a.txt"), "(none)");
  EXPECT_EQ(Found("b.tga"), "(none)");
  std::vector<std::string> lines = Log();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("//Added search path", 0) == 0; }), 16);
}

TEST_F(FileSystemTest, ResolveNameAndExternalNames) {
  dir.Write("gfx/song.ogg", "ogg");
  Start(FileSystem::SkipFullPath, {"gfx"}, true);
  char path[FileSystem::kMaxPath];
  // The name goes through the same search paths and remaps as Open, but no file stays open.
  EXPECT_TRUE(files.ResolveName("song.mp3", path));
  EXPECT_STREQ(path, "gfx/song.ogg");
  EXPECT_FALSE(files.ResolveName("none.mp3", path));
  files.LogExternal("video.avi");
  files.LogExternal(nullptr);
  std::vector<std::string> lines = Log();
  // The line directly before "//Deinit." is the external name, so LogExternal(nullptr) wrote
  // nothing and no warning about open files was due.
  EXPECT_EQ(lines[lines.size() - 2], "External: \"video.avi\"");
  EXPECT_EQ(files.OpenCount(), 0);
}

TEST_F(FileSystemTest, ALogThatCannotBeCreatedIsReported) {
  ::testing::internal::CaptureStdout();
  // The missing log is reported on standard output, yet the file system stays usable, as the open
  // below shows.
  files.Init("no/such/dir/log.txt", 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed to init file logfile no/such/dir/log.txt.\n");
  dir.Write("a", "1");
  EXPECT_EQ(Found("a"), "a");
}

// Names authored on Windows: either separator, any letter case, drive letters and colons.
TEST_F(FileSystemTest, WindowsNamesFindLinuxFiles) {
  dir.Write("gfx/logo.png", "png");
  // "Sub\Town.v3d" is cut to Town.v3d and joined to the search path, which gives Scenes/Town.v3d,
  // and no such file exists.
  dir.Write("Scenes/Sub/Town.v3d", "v3d");
  // These two names differ only in case. In byte order "B" (0x42) comes before "b" (0x62), which
  // decides for a request that matches neither exactly.
  dir.Write("both.txt", "lower");
  dir.Write("BOTH.txt", "upper");
  dir.MakeDir("adir");
  // Both paths differ in case from the directories on disk; the resolved names carry the spelling
  // on disk.
  Start(0, {"GFX\\", "scenes"});
  struct Case {
    std::string name;
    std::string found;
  };
  const Case cases[] = {
      {"gfx\\Logo.PNG", "gfx/logo.png"},
      {"GFX/LOGO.png", "gfx/logo.png"},
      {"scenes\\sub\\town.V3D", "Scenes/Sub/Town.v3d"},
      {"C:\\orbalith\\skyl\\gfx\\logo.png", "gfx/logo.png"},  // bare name in the search path "GFX"
      {"Sub\\Town.v3d", "(none)"},  // only the bare name goes to the search paths
      {"d:logo.png", "gfx/logo.png"},
      {"BOTH.txt", "BOTH.txt"},                                // an exact match wins
      {"Both.TXT", "BOTH.txt"},                                // else the first in byte order
      {dir.Path() + "/GFX/logo.png", dir.Path() + "/gfx/logo.png"},
      {"adir", "(none)"},                                      // directories are not files
      {"gfx\\", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.name.c_str()), c.found) << c.name;
}

TEST_F(FileSystemTest, PathsOfMoreThan259CharactersAreNotFound) {
  std::string longDir(200, 'd');
  std::string stem(54, 'f');  // longDir + "/" + stem + ".txt" is 259 characters
  dir.Write(longDir + "/" + stem + ".txt", "x");
  dir.Write(longDir + "/" + stem + ".tx", "x");
  Start(FileSystem::SkipFullPath | FileSystem::SkipLocalDirectory, {longDir.c_str()});
  EXPECT_EQ(Found((stem + ".txt").c_str()), longDir + "/" + stem + ".txt");
  // One more character: the built path would be 260 long. Cutting it to fit would open the
  // ".tx" file, which is not what was asked for.
  EXPECT_EQ(Found((stem + ".txtx").c_str()), "(none)");
  EXPECT_EQ(Found(std::string(259, 'n').c_str()), "(none)");
  EXPECT_EQ(Found(std::string(4000, 'n').c_str()), "(none)");
  // Without the skip flags the requested name is itself tried as a path, so the limit is now
  // tested on the name alone: full has 259 characters and full + "x" has 260.
  files.Init(nullptr, 0);
  std::string full = longDir + "/" + stem + ".txt";
  EXPECT_EQ(Found(full.c_str()), full);
  EXPECT_EQ(Found((full + "x").c_str()), "(none)");

  // The local directory's resolved name includes the current directory, so a short name in
  // a deep directory is not found there either.
  std::string deep = dir.Path() + "/" + std::string(259 - dir.Path().size() - 7, 'e');
  // deep has 253 characters, so "/a.txt" brings the path to 259 and "/ab.txt" to 260. Write takes
  // names relative to the scratch directory, hence the substr.
  dir.Write(deep.substr(dir.Path().size() + 1) + "/a.txt", "x");
  dir.Write(deep.substr(dir.Path().size() + 1) + "/ab.txt", "x");
  ASSERT_EQ(chdir(deep.c_str()), 0);
  files.Init(nullptr, FileSystem::SkipFullPath);
  EXPECT_EQ(Found("a.txt"), deep + "/a.txt");  // 259 characters
  EXPECT_EQ(Found("ab.txt"), "(none)");
  // Now the name is tried as given, without the current directory in front, so its length is 6 and
  // it is found.
  files.Init(nullptr, 0);
  EXPECT_EQ(Found("ab.txt"), "ab.txt");
  // The scratch directory is made current again before the fixture is torn down.
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
}

}  // namespace

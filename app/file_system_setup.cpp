/*
 * Turns the parsed command line into one Init call followed by search paths and extension remaps;
 * where the archive is used, it is added ahead of the three folders.
 */
#include "app/file_system_setup.h"

#include "app/command_line.h"
#include "vfs/file_system.h"

static void AddRemaps(FileSystem& files) {
  files.AddRemap("tga", "png");
  files.AddRemap("tga", "jpg");
  files.AddRemap("png", "jpg");
  files.AddRemap("mp3", "ogg");
}

void ConfigureFileSystem(FileSystem& files, const CommandLine& line) {
  if (line.demoMode) {
    // Demo mode ignores the fileLog, archive and remap options.
    files.Init(nullptr, FileSystem::SkipFullPath);
    files.AddSearchPath("@demo.rar");
    AddRemaps(files);
  } else {
    files.Init(line.fileLog, line.archive ? uint32_t(FileSystem::SkipFullPath) : 0u);
    if (line.archive) {
      files.AddSearchPath("@demo.rar");
      AddRemaps(files);
    } else if (line.remap) {
      AddRemaps(files);
    }
  }
  files.AddSearchPath("scenes");
  files.AddSearchPath("gfx");
  files.AddSearchPath("maps");
}

// Fuzz target for ExtractMember: the input is an archive file. The reader opens archives by
// path, so each input is written to one scratch file first. Members named m.txt (the seed
// archives use that name) are extracted; a name that is in no archive walks every block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>

#include "tests/support/temp_folder.h"
#include "vfs/rar_archive.h"

namespace {

// One scratch folder per process (every job of a -fork run has its own), removed at exit.
std::string gScratchFolder;

void RemoveScratchFolder() {
  std::error_code error;
  std::filesystem::remove_all(gScratchFolder, error);
}

const char* ScratchPath() {
  static const std::string path = [] {
    gScratchFolder = MakeTempFolder("rar_fuzz_");
    if (gScratchFolder.empty()) abort();
    std::atexit(RemoveScratchFolder);
    return gScratchFolder + "/input.rar";
  }();
  return path.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = ScratchPath();
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  // One resume per input, as a file system keeps one: the later names may go on from the
  // earlier ones, and nothing carries over to the next input.
  RarResume resume;
  for (const char* name : {"m.txt", "c.txt", "absent.bin"}) {
    std::unique_ptr<uint8_t[]> out;
    int32_t outSize = 0;
    if (ExtractMember(&out, &outSize, name, path, &resume)) {
      if (!out || outSize <= 0) abort();
      // Touch every byte so that a short buffer shows up under the sanitizers.
      volatile uint8_t sum = 0;
      for (int32_t i = 0; i < outSize; i++) sum = sum + out[i];
    } else if (out || outSize != 0) {
      abort();
    }
  }
  return 0;
}

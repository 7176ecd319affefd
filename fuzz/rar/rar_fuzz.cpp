// Fuzz target for ExtractMember: the input is an archive file. The reader opens archives by
// path, so each input is written to one scratch file first. Members named m.txt (the seed
// archives use that name) are extracted; a name that is in no archive walks every block.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "vfs/rar_archive.h"

namespace {

const char* ScratchPath() {
  static char path[64] = {};
  if (!path[0]) {
    snprintf(path, sizeof(path), "/tmp/rar_fuzz_XXXXXX");
    int fd = mkstemp(path);
    if (fd < 0) abort();
    close(fd);
  }
  return path;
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

/*
 * Chooses a music decoder from a file's first bytes. OpenAudioDecoder reads the head, measures the
 * file and closes it, then passes the path to the opener of the matching kind. The tests run in
 * order and the first match decides.
 */
#include "platform/audio/audio_decoder.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// What libopenmpt asks for to probe every module format it knows (2048 bytes in 0.6).
constexpr size_t kProbeSize = 4096;

// An MPEG-1/2/2.5 audio frame header with no reserved field set.
bool IsMpegFrameHeader(const uint8_t* p, size_t size) {
  if (size < 4) return false;
  // The sync is eleven set bits: all of the first byte and the top three of the second.
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  if (((p[1] >> 3) & 3) == 1 || ((p[1] >> 1) & 3) == 0) return false;
  int bitrate = p[2] >> 4;
  // Index 0, the free-format bitrate, is refused along with the invalid 15. Bytes FF FB 90 give
  // bitrate index 9 and sample rate index 0, and pass.
  return bitrate != 0 && bitrate != 15 && ((p[2] >> 2) & 3) != 3;
}

bool IsModule(const uint8_t* head, size_t size, uint64_t fileSize) {
  int result = openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, head, size, fileSize,
                                         openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
                                         nullptr, nullptr, nullptr);
  return result == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

}  // namespace

std::unique_ptr<AudioDecoder> OpenAudioDecoder(const char* path, int32_t moduleRate, bool scanMp3) {
  if (!path) return nullptr;
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::printf("Error: cannot open music file %s.\n", path);
    return nullptr;
  }
  uint8_t head[kProbeSize];
  size_t size = std::fread(head, 1, std::min(sizeof head, openmpt_probe_file_header_get_recommended_size()), file);
  std::fseek(file, 0, SEEK_END);
  long fileSize = std::ftell(file);
  std::fclose(file);

  if (size >= 4 && std::memcmp(head, "OggS", 4) == 0) return OpenVorbisDecoder(path);
  if (size >= 3 && std::memcmp(head, "ID3", 3) == 0) return OpenMp3Decoder(path, scanMp3);
  // If ftell fails with -1, the number of bytes read stands in for the length.
  if (IsModule(head, size, fileSize > 0 ? uint64_t(fileSize) : size)) return OpenModuleDecoder(path, moduleRate);
  // A few header bits match by chance more easily than the tests above, so this comes last.
  if (IsMpegFrameHeader(head, size)) return OpenMp3Decoder(path, scanMp3);
  std::printf("Error: %s is no music file (neither Ogg Vorbis, MPEG audio nor a module).\n", path);
  return nullptr;
}

// The records behind the AVIFile handles, shared by the file and the frame-decoder halves of the
// video layer. Not for callers of avifile.h.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/video/avifile.h"

struct AviFile {
  int32_t references = 1;
  AVFormatContext* format = nullptr;
  // The decoder that last moved the demuxer: only it may read on without seeking first, since
  // all decoders of one file share the one read position.
  AviGetFrame* reader = nullptr;
  // Open decoders per stream; streams nobody decodes are discarded by the demuxer.
  std::vector<int32_t> decoders;
};

struct AviStream {
  int32_t references = 1;
  AviFile* file = nullptr;
  int32_t index = 0;  // in the format's streams
  AVISTREAMINFOA info{};
  AVRational frameDuration{1, 1};  // seconds per frame, dwScale / dwRate
  int64_t startPts = 0;            // the stream's first timestamp as the file states it

  AVStream* Stream() const { return file->format->streams[index]; }
};

// Streams nobody decodes are skipped by the demuxer instead of read and dropped.
void UpdateDiscards(AviFile* file);

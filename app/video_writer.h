// Writes captured frames as an H.264 video (FFmpeg; MPEG-4 part 2 where libx264 is missing) in
// whatever container the file name asks for (".mp4", ".mkv"). Frames come bottom row first, as
// glReadPixels returns them. YUV 4:2:0 needs even sizes: an odd last column or row is dropped.
#pragma once

#include <cstdint>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

class VideoWriter {
 public:
  VideoWriter() = default;
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  bool Open(const char* path, int32_t width, int32_t height, int32_t fps);
  bool WriteFrame(const uint8_t* rgbBottomUp);
  // Flushes the encoder and finishes the file; false when any of it failed.
  bool Close();

 private:
  bool Encode(AVFrame* frame);
  void Release();

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  int64_t nextPts_ = 0;
  bool headerWritten_ = false;
};

// Writes captured frames as an H.264 video (FFmpeg; MPEG-4 part 2 where libx264 is missing) in
// whatever container the file name asks for (".mp4", ".mkv"), with a sound track when opened with a
// sample rate: AAC, or in Matroska (".mkv") the mix itself as float samples. Frames come bottom row first, as glReadPixels returns them. YUV 4:2:0 needs
// even sizes: an odd last column or row is dropped. The encoding is deterministic and every
// second (fps frames) is a closed group of pictures encoded from its own frames alone: captures
// of spans that start on whole seconds join, without re-encoding, into the capture of the whole.
#pragma once

#include <cstdint>
#include <vector>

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

  // audioRate 0: no sound track.
  bool Open(const char* path, int32_t width, int32_t height, int32_t fps, int32_t audioRate = 0);
  bool WriteFrame(const uint8_t* rgbBottomUp);
  // Appends interleaved stereo samples to the sound track.
  bool WriteAudio(const float* interleaved, int32_t frames);
  // Flushes the encoder and finishes the file; false when any of it failed.
  bool Close();

 private:
  bool OpenAudio(int32_t rate);
  bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  bool EncodeAudioFrame();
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

  AVCodecContext* audioCodec_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVFrame* audioFrame_ = nullptr;
  std::vector<float> pendingAudio_;  // interleaved stereo, less than one encoder frame
  int64_t audioPts_ = 0;
};

#include "footage/video_footage.h"

#include <algorithm>
#include <cstdio>

#include "vfs/file_system.h"

namespace {

int32_t users = 0;

// Milliseconds of a local time, multiplied in single precision (so 0.04 s is 40 ms) and
// truncated toward zero; times too large for the library's 32-bit milliseconds ask for its last
// moment instead of overflowing.
int32_t Milliseconds(float seconds) {
  float ms = seconds * 1000.0f;
  if (ms >= 2147483648.0f) return 2147483647;
  return int32_t(ms);
}

}  // namespace

int32_t VideoFootage::Users() { return users; }

VideoFootage::~VideoFootage() { Deinit(); }

bool VideoFootage::Init() {
  if (initialised_) return true;
  if (users == 0) AVIFileInit();
  ++users;
  initialised_ = true;
  return true;
}

bool VideoFootage::Load(const char* name, int32_t /*camera*/) {
  if (!name) return false;
  Close();
  if (AVIFileOpenA(&file_, name, OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK ||
      AVIFileGetStream(file_, &stream_, streamtypeVIDEO, 0) != AVIERR_OK || AVIStreamLength(stream_) - 1 <= 0) {
    Close();
    return false;
  }
  frameCount_ = AVIStreamLength(stream_);
  decoder_ = AVIStreamGetFrameOpen(stream_, nullptr);
  if (!decoder_) {
    Close();
    return false;
  }
  if (fileSystem_) fileSystem_->LogExternal(name);
  return true;
}

void VideoFootage::GetFrame(float /*time*/, float localTime, const uint8_t** pixels, int32_t* width, int32_t* height,
                            int32_t* bits) {
  *pixels = nullptr;
  *width = *height = *bits = 0;
  if (!(localTime >= 0)) localTime = 0;
  if (!stream_) return;
  // Past its end a video holds its last frame, as players do; the decoder has none to give
  // there, and the layer would show the fallback's white instead.
  int32_t frame = std::min(AVIStreamTimeToSample(stream_, Milliseconds(localTime)), frameCount_ - 1);
  lastFrame_ = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(decoder_, frame));
  if (!lastFrame_) return;
  ReadFrame(lastFrame_, pixels, width, height, bits);
}

bool VideoFootage::ReadFrame(const BITMAPINFOHEADER* header, const uint8_t** pixels, int32_t* width, int32_t* height,
                             int32_t* bits) {
  int64_t packedSize = (int64_t(header->biHeight) * header->biWidth * header->biBitCount) >> 3;
  if (int64_t(header->biSizeImage) != packedSize) {
    std::printf("Illegal video format.\n");
    return false;
  }
  *bits = header->biBitCount;
  *width = header->biWidth;
  *height = header->biHeight;
  *pixels = reinterpret_cast<const uint8_t*>(header) + header->biSize;
  return true;
}

bool VideoFootage::Deinit() {
  // The library must outlive every file it opened.
  Close();
  if (!initialised_) return true;
  initialised_ = false;
  if (--users == 0) AVIFileExit();
  return true;
}

void VideoFootage::Close() {
  lastFrame_ = nullptr;
  if (decoder_) AVIStreamGetFrameClose(decoder_);
  if (stream_) AVIStreamRelease(stream_);
  if (file_) AVIFileRelease(file_);
  decoder_ = nullptr;
  stream_ = nullptr;
  file_ = nullptr;
}

// MPEG audio (layers 1 to 3) through mpg123, read from the file as it plays. mpg123 does the
// gapless trimming (encoder delay and padding) and the frame-exact seeking.
#include <mpg123.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/audio/audio_decoder.h"

namespace {

constexpr size_t kDiscardFrames = 4608;

class Mp3Decoder : public AudioDecoder {
 public:
  explicit Mp3Decoder(mpg123_handle* handle) : handle_(handle) {}
  void Prepare(bool constantBitRate) {
    constantBitRate_ = constantBitRate;
    discard_.resize(kDiscardFrames * size_t(channels));
  }
  ~Mp3Decoder() override {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }

  size_t Read(float* out, size_t frames) override {
    size_t frameBytes = sizeof(float) * size_t(channels);
    size_t done = 0;
    while (done < frames && !ended_) {
      size_t bytes = 0;
      int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out + done * channels),
                               (frames - done) * frameBytes, &bytes);
      done += bytes / frameBytes;
      if (result == MPG123_NEW_FORMAT) {
        long newRate = 0;
        int newChannels = 0, encoding = 0;
        mpg123_getformat(handle_, &newRate, &newChannels, &encoding);
        // A stream that changes its format midway would play at the wrong speed: it ends here.
        if (newRate != rate || newChannels != channels) ended_ = true;
      } else if (result != MPG123_OK) {
        if (result != MPG123_DONE) std::printf("Warning: MP3 stream ends early: %s.\n", mpg123_strerror(handle_));
        ended_ = true;
      }
    }
    return done;
  }

  // mpg123 seeks exactly in files it reports as constant bit rate. Into files with a Xing or
  // Info frame (which it reports as varying, whatever the encoder did) its seek was seen to give
  // silence and then audio from elsewhere, so those are decoded from the start up to the frame:
  // exact, at about half a millisecond per second of music skipped on one core.
  bool Seek(uint64_t frame) override {
    ended_ = false;
    if (constantBitRate_) return mpg123_seek(handle_, off_t(frame), SEEK_SET) == off_t(frame);
    if (mpg123_seek(handle_, 0, SEEK_SET) != 0) return false;
    uint64_t rest = frame;
    while (rest > 0) {
      size_t step = rest < kDiscardFrames ? size_t(rest) : kDiscardFrames;
      size_t got = Read(discard_.data(), step);
      if (got == 0) return false;
      rest -= got;
    }
    return true;
  }

 private:
  mpg123_handle* handle_;
  bool ended_ = false;
  bool constantBitRate_ = false;
  std::vector<float> discard_;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenMp3Decoder(const char* path, bool scan) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { mpg123_init(); });
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (!handle) {
    std::printf("Error: %s: mpg123: %s.\n", path, mpg123_plain_strerror(error));
    return nullptr;
  }
  auto decoder = std::make_unique<Mp3Decoder>(handle);
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Float output at the file's own rate and channel count: the device resamples.
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_open(handle, path) != MPG123_OK || (scan && mpg123_scan(handle) != MPG123_OK) ||
      mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
    std::printf("Error: %s: mpg123: %s.\n", path, mpg123_strerror(handle));
    return nullptr;
  }
  // Fixes the format for the rest of the stream.
  mpg123_format_none(handle);
  mpg123_format(handle, rate, channels, MPG123_ENC_FLOAT_32);
  decoder->rate = int32_t(rate);
  decoder->channels = channels;
  off_t length = mpg123_length(handle);
  decoder->length = length > 0 ? uint64_t(length) : 0;
  mpg123_frameinfo info{};
  decoder->Prepare(mpg123_info(handle, &info) == MPG123_OK && info.vbr == MPG123_CBR);
  return decoder;
}

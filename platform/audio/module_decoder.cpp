// Tracker modules through libopenmpt. The module is read whole (libopenmpt works on memory) and
// rendered as stereo at the rate asked for.
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/audio/audio_decoder.h"

namespace {

// Module files are small; anything beyond this is no module worth loading whole.
constexpr long kMaxModuleBytes = 64L << 20;
constexpr size_t kDiscardFrames = 1024;
// Rows of an empty pattern, or rows that play only later, are stepped over a few at a time.
constexpr int kMaxRowSteps = 256;

class ModuleDecoder : public AudioDecoder {
 public:
  ModuleDecoder(openmpt_module* module, int32_t sampleRate) : module_(module), discard_(kDiscardFrames * 2) {
    rate = sampleRate;
    channels = 2;
    length = uint64_t(openmpt_module_get_duration_seconds(module) * sampleRate);
  }
  ~ModuleDecoder() override { openmpt_module_destroy(module_); }

  size_t Read(float* out, size_t frames) override {
    size_t done = 0;
    // libopenmpt renders at most a tick at a time, so it may return fewer frames than asked.
    while (done < frames) {
      size_t got = openmpt_module_read_interleaved_float_stereo(module_, rate, frames - done, out + done * 2);
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  // libopenmpt seeks exactly, but to the start of the first row at or after the time asked for;
  // from the row before it the rest of the way is rendered and dropped, so the music continues
  // at the very frame asked for.
  bool Seek(uint64_t frame) override {
    double target = double(frame) / rate;
    double landed = openmpt_module_set_position_seconds(module_, target);
    for (int step = 0; landed > target && step < kMaxRowSteps; ++step) {
      int32_t order = openmpt_module_get_current_order(module_);
      int32_t row = openmpt_module_get_current_row(module_) - 1;
      if (row < 0) {
        if (--order < 0) break;
        row = openmpt_module_get_pattern_num_rows(module_, openmpt_module_get_order_pattern(module_, order)) - 1;
        if (row < 0) break;
      }
      landed = openmpt_module_set_position_order_row(module_, order, row);
    }
    if (landed > target) landed = openmpt_module_set_position_seconds(module_, 0);
    uint64_t start = uint64_t(std::llround(landed * rate));
    uint64_t rest = frame > start ? frame - start : 0;
    while (rest > 0) {
      size_t step = rest < kDiscardFrames ? size_t(rest) : kDiscardFrames;
      size_t got = Read(discard_.data(), step);
      if (got == 0) return false;
      rest -= got;
    }
    return true;
  }

 private:
  openmpt_module* module_;
  std::vector<float> discard_;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenModuleDecoder(const char* path, int32_t rate) {
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::printf("Error: cannot open music file %s.\n", path);
    return nullptr;
  }
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (size <= 0 || size > kMaxModuleBytes) {
    std::fclose(file);
    std::printf("Error: %s: a module of %ld bytes is not loaded.\n", path, size);
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (read != bytes.size()) {
    std::printf("Error: %s: cannot read the module.\n", path);
    return nullptr;
  }
  int error = 0;
  const char* message = nullptr;
  openmpt_module* module =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                         openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
  if (!module) {
    std::printf("Error: %s: libopenmpt cannot play this module (%s).\n", path, message ? message : "no reason given");
    openmpt_free_string(message);
    return nullptr;
  }
  openmpt_free_string(message);
  // Without this a seek would leave notes that began before the target silent.
  openmpt_module_ctl_set_boolean(module, "seek.sync_samples", 1);
  return std::make_unique<ModuleDecoder>(module, rate);
}

#include "footage/param_stream.h"

#include <new>
#include <utility>

bool ParamStream::Allocate(int32_t keyCount, int32_t valuesPerKey) {
  delete[] data_;
  data_ = nullptr;
  keyCount_ = valuesPerKey_ = 0;
  if (keyCount < 0 || valuesPerKey < 0) return false;
  int64_t floats = int64_t(keyCount) * (int64_t(valuesPerKey) + 1);
  // A stream is read from one chunk of a file held in memory; no real file comes near this.
  if (floats > (int64_t(1) << 28)) return false;
  if (floats > 0) {
    data_ = new (std::nothrow) float[floats];
    if (!data_) return false;
  }
  keyCount_ = keyCount;
  valuesPerKey_ = valuesPerKey;
  return true;
}

void ParamStream::Evaluate(float t, float* out, int32_t n) const {
  if (n > valuesPerKey_) n = valuesPerKey_;
  if (n <= 0 || keyCount_ <= 0 || !data_) return;
  const int32_t stride = valuesPerKey_ + 1;
  const float* first = data_;
  if (keyCount_ == 1 || t <= first[0]) {
    for (int32_t j = 0; j < n; ++j) out[j] = first[1 + j];
    return;
  }
  const float* last = data_ + int64_t(keyCount_ - 1) * stride;
  if (t >= last[0]) {
    for (int32_t j = 0; j < n; ++j) out[j] = last[1 + j];
    return;
  }
  // The first segment whose end is at or after t: a repeated key time (a jump) gives the
  // earlier key exactly at that time, and a zero-length segment is never divided by.
  for (int32_t i = 0; i + 1 < keyCount_; ++i) {
    const float* a = data_ + int64_t(i) * stride;
    const float* b = a + stride;
    if (a[0] <= t && t <= b[0]) {
      float f = (t - a[0]) / (b[0] - a[0]);
      for (int32_t j = 0; j < n; ++j) out[j] = a[1 + j] + f * (b[1 + j] - a[1 + j]);
      return;
    }
  }
}

void AssignStream(std::unique_ptr<ParamStream>& slot, std::unique_ptr<ParamStream> stream, float* values, int32_t n) {
  if (stream && stream->KeyCount() == 1) {
    stream->Evaluate(0.0f, values, n);
    stream.reset();
  }
  slot = std::move(stream);
}

// FrameSize: what the composition needs of the window — the size of the back buffer, which is
// also the size of every full-window texture target.
#pragma once

#include <cstdint>

class FrameSize {
 public:
  virtual ~FrameSize() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
};

// A size that never changes: for drawing without a window (tests, benchmarks, fuzzing).
class FixedFrameSize : public FrameSize {
 public:
  FixedFrameSize(int32_t w, int32_t h) : w_(w), h_(h) {}
  int32_t Width() const override { return w_; }
  int32_t Height() const override { return h_; }

 private:
  int32_t w_, h_;
};

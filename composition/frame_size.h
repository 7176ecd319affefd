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

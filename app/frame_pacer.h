// FramePacer: keeps at most two frames in flight. Where swapping does not block (SDL's offscreen
// driver, any driver without vsync) nothing else stops the program from queueing frames faster
// than the driver draws them: llvmpipe then holds thousands of them, gigabytes of memory, and
// closing the context drains them for a minute. A fence goes in after each swap and the one of
// the frame before is waited on, so frame time follows what the driver can do and the program
// ends as soon as the last frame is done.
#pragma once

typedef struct __GLsync* GLsync;

class FramePacer {
 public:
  // Right after each swap, with the window's context current.
  void Swapped();
  // Drops the pending fence; before the context goes away.
  void Reset();

 private:
  GLsync previous_ = nullptr;
};

#include "app/frame_pacer.h"

#include "platform/gl/gl.h"

void FramePacer::Swapped() {
  GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (previous_) {
    // The flush makes sure the fence waited on has been submitted: the offscreen swap submits
    // nothing by itself. A driver that loses its fence (a reset context) must not hang us.
    constexpr GLuint64 kSecond = 1000000000;
    for (int i = 0; i < 10; ++i) {
      GLenum result = glClientWaitSync(previous_, GL_SYNC_FLUSH_COMMANDS_BIT, kSecond);
      if (result != GL_TIMEOUT_EXPIRED) break;
    }
    glDeleteSync(previous_);
  }
  previous_ = fence;
}

void FramePacer::Reset() {
  if (previous_) glDeleteSync(previous_);
  previous_ = nullptr;
}

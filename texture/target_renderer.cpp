/*
 * Redirects drawing into textures through one framebuffer object and one depth-stencil buffer,
 * both made on first use. Begin and End must pair up: nested targets form a stack in open_, and
 * End reattaches the one below, or the window at the bottom. When Begin returns false nothing was
 * pushed, so End must not be called for it.
 */
#include "texture/target_renderer.h"

#include "platform/gl/gl.h"
#include "texture/texture.h"

namespace {

void Attach(Texture* target) {
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, TextureTargetOf(target->kind), target->glName, 0);
}

}  // namespace

TargetRenderer::~TargetRenderer() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
}

bool TargetRenderer::Begin(Texture* target, int32_t w, int32_t h) {
  if (!target || target->glName == kNoGlName || (target->kind != TEXTYPE_2D && target->kind != TEXTYPE_NXM)) {
    return false;
  }
  if (depth_ == kMaxDepth) return false;
  // A negative count means not asked yet. GL_SAMPLES describes the bound framebuffer, so it is
  // read before this class first binds its own.
  if (windowSamples_ < 0) {
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    windowSamples_ = samples;
  }
  // Edges drawn into a single-sampled texture would lose the window's antialiasing.
  if (windowSamples_ > 0) return false;
  if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
  if (!depthStencil_) glGenRenderbuffers(1, &depthStencil_);
  if (w != depthWidth_ || h != depthHeight_) {
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    depthWidth_ = w;
    depthHeight_ = h;
  }
  const GLenum kind = TextureTargetOf(target->kind);
  // Passing null allocates storage with undefined contents, so the caller has to draw or clear the
  // whole target.
  if (target->bitsPerPixel != 24 || target->width != w || target->height != h) {
    glBindTexture(kind, target->glName);
    glTexImage2D(kind, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(kind, 0);
    target->bitsPerPixel = 24;
    target->width = w;
    target->height = h;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // The depth-stencil attachment stays with the framebuffer object, so nested targets only swap
  // the colour texture.
  if (depth_ == 0) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
  }
  Attach(target);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Puts back the enclosing target, or the window, so a refused Begin leaves drawing where it
    // was.
    if (depth_ > 0) {
      Attach(open_[depth_ - 1]);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return false;
  }
  open_[depth_++] = target;
  return true;
}

void TargetRenderer::End() {
  if (depth_ == 0) return;
  --depth_;
  if (depth_ > 0) {
    Attach(open_[depth_ - 1]);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

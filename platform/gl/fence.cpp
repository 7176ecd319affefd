// NV_fence over GL sync objects: a fence set in the command stream completes when the driver
// has finished every command before it, exactly the ALL_COMPLETED_NV condition.
#include <cstddef>
#include <vector>

#include "platform/gl/emulated_calls.h"
#include "platform/gl/fence.h"
#include "platform/gl/layer_state.h"

namespace {

// A fence goes from handed out, to set, to completed; setting it again takes it back to the middle
// state. It holds a sync object only in that middle state.
struct Fence {
  GLuint name;
  bool used;      // handed out by glGenFencesNV
  bool exists;    // set at least once
  bool status;    // TRUE once completion has been seen
  GLsync sync;
};

std::vector<Fence> g_fences;
GLuint g_nextName = 1;

// The pointer is good only until g_fences next grows or loses an entry.
Fence* find(GLuint name) {
  for (Fence& f : g_fences)
    if (f.name == name) return &f;
  return nullptr;
}

// A name from glGenFencesNV that was never set counts as missing here.
Fence* existing(GLuint name) {
  Fence* f = find(name);
  return f && f->exists ? f : nullptr;
}

void dropSync(Fence& f) {
  if (f.sync) glDeleteSync(f.sync);
  f.sync = nullptr;
}

// Polls (timeout 0) or waits for the fence; remembers a seen completion.
bool complete(Fence& f, GLuint64 timeout) {
  // The sync object is already deleted by then, so it must not be waited on.
  if (f.status) return true;
  // The flush bit gets the fence command sent to the GPU; without it a wait could go on for ever
  // while the command sits in the queue.
  GLenum r = glClientWaitSync(f.sync, GL_SYNC_FLUSH_COMMANDS_BIT, timeout);
  if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) {
    f.status = true;
    dropSync(f);
  }
  return f.status;
}

}  // namespace

void APIENTRY layer_glGenFencesNV(GLsizei n, GLuint* fences) {
  if (n < 0) return layerError(GL_INVALID_VALUE);
  // Names taken by glSetFenceNV are skipped, and so is 0 after a wrap: on a fresh table with only
  // fence 2 set, two new names are 1 and 3.
  for (GLsizei i = 0; i < n; ++i) {
    while (find(g_nextName) || g_nextName == 0) ++g_nextName;
    g_fences.push_back({g_nextName, true, false, false, nullptr});
    fences[i] = g_nextName++;
  }
}

void APIENTRY layer_glDeleteFencesNV(GLsizei n, const GLuint* fences) {
  if (n < 0) return layerError(GL_INVALID_VALUE);
  for (GLsizei i = 0; i < n; ++i) {
    for (size_t j = 0; j < g_fences.size(); ++j) {
      if (g_fences[j].name != fences[i]) continue;
      dropSync(g_fences[j]);
      g_fences.erase(g_fences.begin() + long(j));
      break;
    }
  }
}

GLboolean APIENTRY layer_glIsFenceNV(GLuint fence) { return existing(fence) ? GL_TRUE : GL_FALSE; }

void APIENTRY layer_glSetFenceNV(GLuint fence, GLenum condition) {
  if (condition != GL_ALL_COMPLETED_NV) return layerError(GL_INVALID_ENUM);
  Fence* f = find(fence);
  // A name never handed out is accepted and gets its entry here.
  if (!f) {
    g_fences.push_back({fence, true, false, false, nullptr});
    f = &g_fences.back();
  }
  // Setting again replaces a pending sync object, which would otherwise leak.
  dropSync(*f);
  f->exists = true;
  f->status = false;
  f->sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

GLboolean APIENTRY layer_glTestFenceNV(GLuint fence) {
  Fence* f = existing(fence);
  if (!f) {
    layerError(GL_INVALID_OPERATION);
    // TRUE lets a caller that polls until completion stop on a bad name.
    return GL_TRUE;
  }
  return complete(*f, 0) ? GL_TRUE : GL_FALSE;
}

void APIENTRY layer_glFinishFenceNV(GLuint fence) {
  Fence* f = existing(fence);
  if (!f) return layerError(GL_INVALID_OPERATION);
  // Each pass waits up to one second, given in nanoseconds.
  while (!complete(*f, 1000000000ull)) {
  }
}

void APIENTRY layer_glGetFenceivNV(GLuint fence, GLenum pname, GLint* params) {
  Fence* f = existing(fence);
  if (!f) return layerError(GL_INVALID_OPERATION);
  switch (pname) {
    case GL_FENCE_STATUS_NV: *params = complete(*f, 0) ? GL_TRUE : GL_FALSE; return;
    case GL_FENCE_CONDITION_NV: *params = GL_ALL_COMPLETED_NV; return;
    default: layerError(GL_INVALID_ENUM);
  }
}

void fenceReset() {
  for (Fence& f : g_fences) dropSync(f);
  g_fences.clear();
  g_nextName = 1;
}

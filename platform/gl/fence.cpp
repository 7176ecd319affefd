// NV_fence over GL sync objects: a fence set in the command stream completes when the driver
// has finished every command before it, exactly the ALL_COMPLETED_NV condition.
#include <cstddef>
#include <vector>

#include "platform/gl/emulated_calls.h"
#include "platform/gl/fence.h"
#include "platform/gl/layer_context_data.h"
#include "platform/gl/layer_state.h"

namespace {

using Fence = FenceTable::Fence;

FenceTable& Table() { return CurrentLayerContext().fences; }

Fence* Find(FenceTable& table, GLuint name) {
  // Names are unique in the table, since entries are added only after a search has failed, so the
  // first match is the only one.
  for (Fence& f : table.fences)
    if (f.name == name) return &f;
  return nullptr;
}

Fence* Existing(GLuint name) {
  // A generated name that was never set counts as missing here, and such an entry has no sync to
  // wait on.
  Fence* f = Find(Table(), name);
  return f && f->exists ? f : nullptr;
}

void DropSync(Fence& f) {
  if (f.sync) glDeleteSync(f.sync);
  f.sync = nullptr;
}

// Polls (timeout 0) or waits for the fence; remembers a seen completion.
bool Complete(Fence& f, GLuint64 timeout) {
  // Completion is remembered because the sync is deleted once it has been seen; without this test
  // the wait below would get a null sync.
  if (f.status) return true;
  // The flush bit pushes the fence command out to the driver, without which repeated polling might
  // never see it signal.
  GLenum r = glClientWaitSync(f.sync, GL_SYNC_FLUSH_COMMANDS_BIT, timeout);
  if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) {
    f.status = true;
    DropSync(f);
  }
  return f.status;
}

}  // namespace

void APIENTRY layer_glGenFencesNV(GLsizei n, GLuint* fences) {
  if (n < 0) return LayerError(GL_INVALID_VALUE);
  FenceTable& table = Table();
  // The search also skips names that glSetFenceNV added directly: if fence 1 was set that way, the
  // first generated name is 2. Zero is passed over when the counter wraps.
  for (GLsizei i = 0; i < n; ++i) {
    while (Find(table, table.nextName) || table.nextName == 0) ++table.nextName;
    table.fences.push_back({table.nextName, true, false, false, nullptr});
    fences[i] = table.nextName++;
  }
}

void APIENTRY layer_glDeleteFencesNV(GLsizei n, const GLuint* fences) {
  if (n < 0) return LayerError(GL_INVALID_VALUE);
  std::vector<Fence>& table = Table().fences;
  for (GLsizei i = 0; i < n; ++i) {
    for (size_t j = 0; j < table.size(); ++j) {
      if (table[j].name != fences[i]) continue;
      // Fence has no destructor, so the sync has to be released before the entry is erased.
      DropSync(table[j]);
      table.erase(table.begin() + long(j));
      break;
    }
  }
}

GLboolean APIENTRY layer_glIsFenceNV(GLuint fence) { return Existing(fence) ? GL_TRUE : GL_FALSE; }

void APIENTRY layer_glSetFenceNV(GLuint fence, GLenum condition) {
  if (condition != GL_ALL_COMPLETED_NV) return LayerError(GL_INVALID_ENUM);
  FenceTable& table = Table();
  Fence* f = Find(table, fence);
  if (!f) {
    // The pointer taken next stays good because nothing more is added to the vector in this call.
    table.fences.push_back({fence, true, false, false, nullptr});
    f = &table.fences.back();
  }
  DropSync(*f);
  f->exists = true;
  f->status = false;
  f->sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

GLboolean APIENTRY layer_glTestFenceNV(GLuint fence) {
  Fence* f = Existing(fence);
  if (!f) {
    LayerError(GL_INVALID_OPERATION);
    // Answering true lets a caller that loops until the fence tests complete get out of its loop.
    return GL_TRUE;
  }
  return Complete(*f, 0) ? GL_TRUE : GL_FALSE;
}

void APIENTRY layer_glFinishFenceNV(GLuint fence) {
  Fence* f = Existing(fence);
  if (!f) return LayerError(GL_INVALID_OPERATION);
  // Waits in slices of 1000000000 ns, one second each, and starts another while the fence is still
  // pending.
  while (!Complete(*f, 1000000000ull)) {
  }
}

void APIENTRY layer_glGetFenceivNV(GLuint fence, GLenum pname, GLint* params) {
  Fence* f = Existing(fence);
  if (!f) return LayerError(GL_INVALID_OPERATION);
  switch (pname) {
    case GL_FENCE_STATUS_NV: *params = Complete(*f, 0) ? GL_TRUE : GL_FALSE; return;
    case GL_FENCE_CONDITION_NV: *params = GL_ALL_COMPLETED_NV; return;
    default: LayerError(GL_INVALID_ENUM);
  }
}

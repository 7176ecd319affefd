#include "platform/gl/vertex_array_memory.h"

#include <cstdlib>

#include "platform/gl/extension_list.h"
#include "platform/gl/layer_context_data.h"
#include "platform/gl/layer_state.h"

namespace {

struct Block {
  char* base;
  size_t size;
  uint64_t serial;
};

// Every block handed out and not yet freed, of any context or none.
std::vector<Block> gBlocks;
uint64_t gLastSerial = 0;

// Drivers wrap whole pages of host memory.
constexpr size_t kPage = 4096;

const Block* BlockHolding(const void* pointer) {
  const char* p = static_cast<const char*>(pointer);
  for (const Block& block : gBlocks)
    if (p >= block.base && p < block.base + block.size) return &block;
  return nullptr;
}

bool IsLive(uint64_t serial) {
  for (const Block& block : gBlocks)
    if (block.serial == serial) return true;
  return false;
}

// The current context's buffer over the block, made on first use; 0 when the driver cannot
// wrap host memory.
GLuint BufferOver(const Block& block) {
  VertexArrayBuffers& mine = CurrentLayerContext().arrayBuffers;
  for (const VertexArrayBuffers::Wrap& wrap : mine.wraps)
    if (wrap.block == block.serial) return wrap.buffer;
  if (mine.pinnedMemory < 0) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    mine.pinnedMemory = extensions && ExtensionListHas(extensions, "GL_AMD_pinned_memory");
  }
  if (!mine.pinnedMemory) return 0;
  // Wraps of blocks freed while another context was current go now that this one is.
  for (size_t i = mine.wraps.size(); i-- > 0;) {
    if (IsLive(mine.wraps[i].block)) continue;
    glDeleteBuffers(1, &mine.wraps[i].buffer);
    mine.wraps.erase(mine.wraps.begin() + long(i));
  }
  // Errors the program has not fetched yet move to the layer's list, which glGetError reports
  // first, so the check below sees the wrap's own error only.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) LayerError(e);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, buffer);
  glBufferData(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, GLsizeiptr(block.size), block.base, GL_STREAM_DRAW);
  glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &buffer);
    mine.pinnedMemory = 0;
    return 0;
  }
  mine.wraps.push_back({block.serial, buffer});
  return buffer;
}

// Calls `point` with where the driver is to read an array starting at `pointer`: an offset in
// the buffer over its block, bound for the call only, or the pointer itself. An offset the
// program gives into a buffer of its own is left alone.
template <typename Point>
void PointArray(const void* pointer, Point point) {
  const Block* block = BlockHolding(pointer);
  GLint bound = 0;
  if (block) glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  GLuint buffer = block && bound == 0 ? BufferOver(*block) : 0;
  if (!buffer) return point(pointer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  point(reinterpret_cast<const void*>(static_cast<const char*>(pointer) - block->base));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

void* AllocateVertexMemory(GLsizei size) {
  if (size <= 0) return nullptr;
  size_t rounded = (size_t(size) + kPage - 1) / kPage * kPage;
  char* base = static_cast<char*>(std::aligned_alloc(kPage, rounded));
  if (base) gBlocks.push_back({base, rounded, ++gLastSerial});
  return base;
}

void NoteArrayDraw() {
  VertexArrayBuffers& mine = CurrentLayerContext().arrayBuffers;
  if (!mine.wraps.empty()) mine.readsPending = true;
}

void WaitForArrayReads() {
  VertexArrayBuffers& mine = CurrentLayerContext().arrayBuffers;
  if (!mine.readsPending) return;
  mine.readsPending = false;
  GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!drawn) return glFinish();
  GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
  for (GLenum result = GL_TIMEOUT_EXPIRED; result == GL_TIMEOUT_EXPIRED; flags = 0)
    result = glClientWaitSync(drawn, flags, 1000000000);
  glDeleteSync(drawn);
}

size_t FreeVertexMemory(void* pointer) {
  for (size_t i = 0; i < gBlocks.size(); ++i) {
    Block block = gBlocks[i];
    if (block.base != pointer) continue;
    WaitForArrayReads();
    std::vector<VertexArrayBuffers::Wrap>& wraps = CurrentLayerContext().arrayBuffers.wraps;
    for (size_t j = 0; j < wraps.size(); ++j) {
      if (wraps[j].block != block.serial) continue;
      glDeleteBuffers(1, &wraps[j].buffer);
      wraps.erase(wraps.begin() + long(j));
      break;
    }
    gBlocks.erase(gBlocks.begin() + long(i));
    std::free(block.base);
    return block.size;
  }
  return 0;
}

void APIENTRY layer_glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  PointArray(pointer, [&](const void* p) { glVertexPointer(size, type, stride, p); });
}

void APIENTRY layer_glNormalPointer(GLenum type, GLsizei stride, const void* pointer) {
  PointArray(pointer, [&](const void* p) { glNormalPointer(type, stride, p); });
}

void APIENTRY layer_glColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  PointArray(pointer, [&](const void* p) { glColorPointer(size, type, stride, p); });
}

void APIENTRY layer_glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  PointArray(pointer, [&](const void* p) { glTexCoordPointer(size, type, stride, p); });
}

void APIENTRY layer_glSecondaryColorPointerEXT(GLint size, GLenum type, GLsizei stride,
                                               const void* pointer) {
  PointArray(pointer, [&](const void* p) { glSecondaryColorPointer(size, type, stride, p); });
}

// Indices inside a block are a client pointer, so no element buffer of the program's is bound:
// with one bound they would be an offset as large as a heap address. Not asking spares the
// query, which would make Mesa's GL thread wait for every draw before it.
ElementSource::ElementSource(const void* indices) : indices_(indices) {
  const Block* block = BlockHolding(indices);
  GLuint buffer = block ? BufferOver(*block) : 0;
  if (!buffer) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  indices_ = reinterpret_cast<const void*>(static_cast<const char*>(indices) - block->base);
  bound_ = true;
}

ElementSource::~ElementSource() {
  if (bound_) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void PointVertexAttribute(GLuint index, GLint size, GLenum type, GLboolean normalized,
                          GLsizei stride, const void* pointer) {
  PointArray(pointer, [&](const void* p) { glVertexAttribPointerARB(index, size, type, normalized, stride, p); });
}

// The memory wglAllocateMemoryNV hands out, and the arrays drawn from it. A block is page-aligned
// host memory of the process: allocating needs no context, and the memory outlives the contexts
// that draw from it, as the extension has it. A context that points an array into a block wraps
// the whole block once in a buffer object over that same memory (AMD_pinned_memory), so its
// draws read the vertices where the program wrote them, as a card reads video memory, and the
// driver treats them as buffer data rather than client arrays; indices kept in a block are read
// the same way. Where the driver cannot wrap host memory the arrays stay client arrays over the
// block, which draw the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gl/layer_calls.h"

// The buffer objects one context made over blocks (a member of its layer context).
struct VertexArrayBuffers {
  struct Wrap {
    uint64_t block;  // the block's serial number, never reused
    GLuint buffer;
  };
  std::vector<Wrap> wraps;
  int8_t pinnedMemory = -1;  // whether the driver wraps host memory; -1 until first asked
  bool readsPending = false;  // a draw since the last wait may still read a block
};

// Null for a size of 0 or less, or when memory is short.
void* AllocateVertexMemory(GLsizei size);
// The freed block's size, or 0 (and nothing freed) when pointer is not a block's start. Waits
// for the current context's draws that may still read it first.
size_t FreeVertexMemory(void* pointer);

// A draw through a buffer may read the block after the call has returned (a card's DMA, or
// Mesa's GL thread, which queues the draw), whereas the extension lets the program write the
// memory again once a flush point has returned: the range flush, a new range, enabling or
// disabling it. Every draw notes itself; a flush point waits for the draws noted before it.
void NoteArrayDraw();
void WaitForArrayReads();

// The array pointer calls (layer_glVertexPointer and the others, layer_calls.h, and
// glSecondaryColorPointerEXT) point an array that starts inside a block at the current
// context's buffer over it, any other the way the call was made. This is
// glVertexAttribPointerARB with the same choice, for NV vertex program attributes.
// For one draw call: indices inside a block are read from the current context's buffer over it,
// bound as the element array while the source lives; any others as they were given.
class ElementSource {
 public:
  explicit ElementSource(const void* indices);
  ~ElementSource();
  ElementSource(const ElementSource&) = delete;
  ElementSource& operator=(const ElementSource&) = delete;
  const void* Indices() const { return indices_; }

 private:
  const void* indices_;
  bool bound_ = false;
};

void PointVertexAttribute(GLuint index, GLint size, GLenum type, GLboolean normalized,
                          GLsizei stride, const void* pointer);

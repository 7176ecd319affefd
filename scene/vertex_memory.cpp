/*
 * Carves one large vertex buffer into spans for the objects' vertex data. Create picks the memory,
 * AllocateSpan hands out a table entry that has no room yet, and PlaceSpan gives it room at
 * fillOffset. Once MarkDrawn has set state 2, a later PlaceSpan returns the same address until a
 * flush empties the buffer. BeginFrame and EndFrame bracket the drawing, since memory from the
 * driver needs its vertex array range enabled before and flushed after.
 */
#include <cstdio>
#include <cstdlib>

#include "platform/gl/gl.h"
#include "platform/os/fatal.h"
#include "scene/scene_renderer.h"

SceneRenderer::~SceneRenderer() {
  FreeBuffer();
  delete decoder;
}

bool SceneRenderer::Create(int32_t type, int32_t size) {
  capabilities = ReadGlCapabilities();
  int32_t megabytes = size / (1 << 20);
  if ((type == kVideoMemory || type == kAgpMemory) && (!wglAllocateMemoryNV || !wglFreeMemoryNV)) {
    printf("NV Vertex Array Range not available. Forcing sys mem vertex buffer.\n");
    type = kSystemMemory;
  }
  // A failed allocation changes type, so the next test picks up the fallback. The two driver
  // requests differ only in priority, 1.0 for video and 0.5 for AGP memory.
  if (type == kVideoMemory) {
    memoryBase = static_cast<uint8_t*>(wglAllocateMemoryNV(size, 0.0f, 0.1f, 1.0f));
    if (memoryBase) {
      printf("Allocated vertex buffer in video memory (%imb).\n", megabytes);
      varActive = true;
    } else {
      printf("Not enough video memory for vertex buffer.. trying agp.\n");
      type = kAgpMemory;
    }
  }
  if (type == kAgpMemory) {
    memoryBase = static_cast<uint8_t*>(wglAllocateMemoryNV(size, 0.0f, 0.1f, 0.5f));
    if (memoryBase) {
      printf("Allocated vertex buffer in AGP memory (%imb).\n", megabytes);
      varActive = true;
    } else {
      printf("Not enough AGP memory for vertex buffer.. using sys mem.\n");
      type = kSystemMemory;
    }
  }
  if (type != kVideoMemory && type != kAgpMemory) {
    printf("Allocated vertex buffer in system memory (%imb).\n", megabytes);
    memoryBase = new uint8_t[size_t(size)];
    varActive = false;
    type = kSystemMemory;
  }
  capacity = size;
  memoryType = type;
  fillOffset = 0;
  return true;
}

void SceneRenderer::BeginFrame() {
  frameCounter += 1;
  // Wraps so that the counter fits the 16-bit frameStamp.
  if (frameCounter > 65535) frameCounter = 0;
  if (varActive) {
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glVertexArrayRangeNV(capacity, memoryBase);
  }
}

void SceneRenderer::EndFrame() {
  if (varActive) {
    glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glFlushVertexArrayRangeNV();
  }
  glFlush();
  glFinish();
}

int32_t SceneRenderer::AllocateSpan(int32_t bytes) {
  if (bytes > capacity) FatalExit("Error: unable to allocate var buffer for %ik", bytes / 1024);
  if (spanCount >= kMaxVertexSpans - 1) FatalExit("Error: out of var handles.");
  spanCount += 1;
  VertexSpan& span = spans[spanCount];
  span.state = 0;
  span.address = nullptr;
  span.size = bytes;
  span.frameStamp = uint16_t(frameCounter);
  return spanCount;
}

uint8_t* SceneRenderer::PlaceSpan(int32_t handle) {
  VertexSpan& span = spans[handle];
  span.frameStamp = uint16_t(frameCounter);
  // State drops to 1 here, so callers must ask IsValid before placing, not after.
  if (span.state == 2) {
    span.state = 1;
    return span.address;
  }
  if (fillOffset + span.size > capacity) {
    printf("*** Flushing all buffers (framecode %i)\n", frameCounter);
    if (varActive) glFlushVertexArrayRangeNV();
    // Every span loses its data, even those placed this frame. AllocateSpan refused sizes above
    // capacity, so the span now fits at offset 0.
    for (int32_t i = 0; i <= spanCount; ++i) spans[i].state = 0;
    fillOffset = 0;
  }
  span.offset = fillOffset;
  span.address = memoryBase + fillOffset;
  span.state = 1;
  // Steps in multiples of 32 with at least one spare byte: 100 bytes advance by 128, and so do 96.
  fillOffset += (span.size + 32) & ~31;
  return span.address;
}

void SceneRenderer::Destroy() {
  // Drawing must have finished reading the buffer before it is freed.
  if (memoryBase) EndFrame();
  if (shading) shading->ReleaseGl();
  FreeBuffer();
  delete decoder;
  decoder = nullptr;
}

void SceneRenderer::FreeBuffer() {
  if (!memoryBase) return;
  if (memoryType == kSystemMemory) delete[] memoryBase;
  else if (wglFreeMemoryNV) wglFreeMemoryNV(memoryBase);
  memoryBase = nullptr;
  capacity = 0;
  fillOffset = 0;
}
